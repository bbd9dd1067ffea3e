#include "features/authentication/domain/auth_cells.h"

const ValueCell<std::optional<QString>> usernameProvider{
    [](Ref &) { return std::optional<QString>(); }};
