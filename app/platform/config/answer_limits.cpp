#include "platform/config/answer_limits.h"

#include "platform/config/dot_env.h"

#include <QRegularExpression>

namespace answer_limits {
namespace {

// A value the start-up check would have refused is not used: the default holds instead.
qint64 configured(const QString &key, qint64 fallback)
{
    const DotEnv &env = DotEnv::instance();
    if (!env.isInitialized())
        return fallback;
    const std::optional<QString> text = env.get(key);
    if (!text || text->trimmed().isEmpty())
        return fallback;
    return parseByteCount(*text).value_or(fallback);
}

} // namespace

qint64 listBytes()
{
    return configured(listKey, defaultListBytes);
}

qint64 pdfBytes()
{
    return configured(pdfKey, defaultPdfBytes);
}

std::optional<qint64> parseByteCount(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral(R"(^\d{1,18}$)"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const qint64 value = trimmed.toLongLong();
    if (value <= 0)
        return std::nullopt;
    return value;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 kibibyte = 1024;
    if (bytes > 0 && bytes % mebibyte == 0)
        return QString::number(bytes / mebibyte) + QStringLiteral(" MiB");
    if (bytes > 0 && bytes % kibibyte == 0)
        return QString::number(bytes / kibibyte) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace answer_limits
