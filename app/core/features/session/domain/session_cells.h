#pragma once

#include "core/platform/cells/cells.h"

#include <QString>

#include <optional>

// The signed-in user id, once known.
extern const ValueCell<std::optional<QString>> usernameProvider;
