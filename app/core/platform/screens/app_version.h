#pragma once

#include "core/platform/cells/cells.h"

#include <QString>

// The station's version as the screens show it (with the environment outside production); set
// once the start-up check has read it.
extern const ValueCell<QString> appVersionProvider;
