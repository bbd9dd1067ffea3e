/*
 * Matches the exact text form, checks the date and time, then reads them as local time. A time
 * skipped by a clock change comes back shifted and is refused. The result is the milliseconds
 * times 1000 plus the optional microsecond digits.
 */
#include "query_datetime.h"

#include <QDateTime>
#include <QRegularExpression>

std::optional<qint64> parseQueryDateTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{3})(\d{3})?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&match](int index) { return match.captured(index).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6), field(7));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid() || local.time() != time)
        return std::nullopt;
    return local.toMSecsSinceEpoch() * 1000 + field(8);
}
