/*
 * Reads the two answer-size limits from the station configuration, parses a byte count written as
 * text, and writes a byte count for messages. Until StationConfig reports the configuration
 * loaded, the limits give the header's defaults, so they can be asked for at any time without
 * throwing.
 */
#include "core/platform/config/answer_limits.h"

#include "core/platform/config/station_config.h"

#include <QRegularExpression>

namespace answer_limits {
// Before the configuration is loaded, the defaults hold.
qint64 listBytes()
{
    return StationConfig::isLoaded() ? StationConfig::current().maxListBytes : defaultListBytes;
}

qint64 pdfBytes()
{
    return StationConfig::isLoaded() ? StationConfig::current().maxPdfBytes : defaultPdfBytes;
}

std::optional<qint64> parseByteCount(const QString &text)
{
    // At most 18 digits, so the value always fits in a qint64, whose largest value has 19 digits;
    // a sign, an inner space or a decimal point fails here.
    static const QRegularExpression digits(QStringLiteral(R"(^\d{1,18}$)"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const qint64 value = trimmed.toLongLong();
    // All zeros, such as "0" or "000", match the pattern but are no usable limit.
    if (value <= 0)
        return std::nullopt;
    return value;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 kibibyte = 1024;
    // The largest unit that divides exactly wins: 8388608 gives "8 MiB", 524288 gives "512 KiB",
    // 1536 gives "1536 bytes". Zero and negative sizes fall through to bytes.
    if (bytes > 0 && bytes % mebibyte == 0)
        return QString::number(bytes / mebibyte) + QStringLiteral(" MiB");
    if (bytes > 0 && bytes % kibibyte == 0)
        return QString::number(bytes / kibibyte) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace answer_limits
