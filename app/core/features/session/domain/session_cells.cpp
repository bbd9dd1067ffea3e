/*
 * Defines the username cell, which starts empty until a value is set.
 */
#include "core/features/session/domain/session_cells.h"

const ValueCell<std::optional<QString>> usernameProvider{
    [](Ref &) { return std::optional<QString>(); }};
