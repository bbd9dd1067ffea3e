/*
 * Builds the short text that an error report shows for an HTTP answer the station could not use.
 */
#include "core/platform/error_reporting/reported_failure.h"

QString answeredText(const QString &route, int status)
{
    return route + QStringLiteral(" answered HTTP ") + QString::number(status);
}
