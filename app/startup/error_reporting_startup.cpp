#include "startup/error_reporting_startup.h"

QCoro::Task<void> startErrorReporting(PackageInfo package)
{
    Q_UNUSED(package);
    co_return;
}
