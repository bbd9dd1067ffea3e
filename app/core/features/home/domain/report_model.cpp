/*
 * Builds a Report from one server JSON object, field by field. The first field of the wrong type
 * throws ReportFormatError naming that key. toJson writes the same keys back, with absent texts as
 * null. The printed flag is neither read nor written, so a round trip through JSON leaves it
 * absent. copyWith produces a copy differing only in that flag. The report list cell starts empty.
 */
#include "core/features/home/domain/report_model.h"

#include <QJsonValue>

#include <cmath>

namespace {

// A missing key and a JSON null both give absent. A number or bool under a text key throws instead
// of being converted.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ReportFormatError(key, QStringLiteral("a text"));
    return value.toString();
}

// A missing key is undefined, not a double, so it throws: duration is required, unlike the texts.
// 90.0 passes as 90, while 90.5 and "90" throw.
qint64 wholeNumber(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // JSON has one number type: a whole number is one whose value has no fraction. Beyond 2^53
    // a double no longer tells, so such values are refused too.
    constexpr double largestExact = 9007199254740992.0;
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble() ||
        std::abs(value.toDouble()) > largestExact)
        throw ReportFormatError(key, QStringLiteral("a whole number"));
    // The cast is exact, because the value is whole and within 2^53 of zero.
    return qint64(value.toDouble());
}

QJsonValue jsonText(const std::optional<QString> &text)
{
    // An absent text becomes JSON null, not a missing key, so all seven keys are always written.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// For key "id" and expected "a text", the message reads: Report field "id" is not a text.
ReportFormatError::ReportFormatError(const QString &key, const QString &expected)
    : std::runtime_error(
          QString(QStringLiteral("Report field \"") + key + QStringLiteral("\" is not ") + expected)
              .toStdString())
{}

Report::Report(std::optional<QString> url, std::optional<QString> start, std::optional<QString> end,
               qint64 duration, std::optional<QString> driverName, std::optional<QString> carNumber,
               std::optional<QString> id, std::optional<bool> printed)
    : m_url(std::move(url)), m_start(std::move(start)), m_end(std::move(end)), m_duration(duration),
      m_driverName(std::move(driverName)), m_carNumber(std::move(carNumber)), m_id(std::move(id)),
      m_printed(printed)
{}

// No printed argument is passed, so the flag stays absent until copyWith sets it.
Report Report::fromJson(const QJsonObject &json)
{
    return Report(
        optionalText(json, QStringLiteral("url")), optionalText(json, QStringLiteral("start")),
        optionalText(json, QStringLiteral("end")), wholeNumber(json, QStringLiteral("duration")),
        optionalText(json, QStringLiteral("driver_name")),
        optionalText(json, QStringLiteral("car_number")), optionalText(json, QStringLiteral("id")));
}

QJsonObject Report::toJson() const
{
    return QJsonObject{{QStringLiteral("url"), jsonText(m_url)},
                       {QStringLiteral("start"), jsonText(m_start)},
                       {QStringLiteral("end"), jsonText(m_end)},
                       {QStringLiteral("duration"), m_duration},
                       {QStringLiteral("driver_name"), jsonText(m_driverName)},
                       {QStringLiteral("car_number"), jsonText(m_carNumber)},
                       {QStringLiteral("id"), jsonText(m_id)}};
}

Report Report::copyWith(std::optional<bool> printed) const
{
    // Every server field is copied unchanged. Only the flag differs, so the original stays as it
    // was.
    Report copy = *this;
    copy.m_printed = printed;
    return copy;
}

const ValueCell<QList<Report>> reportListProvider{[](Ref &) { return QList<Report>{}; }};
