/*
 * Writes the failed unawaited task's description and its failure text to the Qt warning log.
 */
#include "core/platform/async/unawaited.h"

#include "core/platform/cells/async_value.h"

void async_detail::reportUnawaitedFailure(const char *what, std::exception_ptr error)
{
    qWarning().noquote()
        << QStringLiteral("%1 failed: %2").arg(QString::fromUtf8(what), exceptionText(error));
}
