#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One entry of the preference store: where it lives, the type it is read as, and what it reads
// as while nothing (or a value of another type) is stored. Rows of the station's table are in
// station_settings.h; Preferences::read and Preferences::write take them.
template <class T> struct Setting
{
    using Value = T;
    QString key;
    // None: the setting has no default, and a read says that nothing is stored.
    std::optional<T> defaultValue;

    // The default; only for a setting that has one.
    T fallback() const { return *defaultValue; }
};
