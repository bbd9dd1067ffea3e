#pragma once

#include "core/features/home/domain/report_model.h"

#include <QDateTime>
#include <QString>

// A report's id for the log, also when it has none.
inline QString reportIdText(const Report &report)
{
    return report.id().value_or(QStringLiteral("(no id)"));
}

// A moment for the log, in local time.
inline QString clockText(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
