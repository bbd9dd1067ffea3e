#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// "--name value" pairs of a benchmark's command line.
inline QString benchArgument(const QString &name, const QString &fallback = {})
{
    const QStringList arguments = QCoreApplication::arguments();
    const auto at = arguments.indexOf(QStringLiteral("--") + name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}
