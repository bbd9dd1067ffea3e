#pragma once

#include "core/platform/plugins/package_info_plugin.h"

#include <QCoro/QCoroTask>

// Starts the error-reporting client with the DSN, environment and release of this build.
QCoro::Task<void> startErrorReporting(PackageInfo package);
