#pragma once

#include "core/platform/config/dot_env.h"

#include <QStringList>

// The start-up check of the packaged configuration. Throws ConfigValueError, naming the key, for
// a value the station cannot work with (BASE_URL not an http or https address, a size limit
// that is not a positive whole number of bytes); returns the warnings about values it can work
// with but should not (the service reached over plain http on another machine, a time limit
// that is not a whole number, for which the default holds).
QStringList checkConfiguration(const DotEnv &env);
