#pragma once

#include "core/platform/preferences/preferences.h"

// What the store holds under key as T; none when nothing, or a value of another type, is stored
// (a read of a row without a default).
template <class T> QCoro::Task<std::optional<T>> storedValue(Preferences &store, QString key)
{
    return store.read(Setting<T>{std::move(key), std::nullopt});
}
