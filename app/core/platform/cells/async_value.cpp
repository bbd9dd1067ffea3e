/*
 * Turns a failure into text: empty for none, what() for a std::exception, else a fixed fallback.
 */
#include "core/platform/cells/async_value.h"

#include <stdexcept>

QString exceptionText(std::exception_ptr exception)
{
    if (!exception)
        return {};
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
