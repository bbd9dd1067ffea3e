#include "features/home/presentation/widgets/form_validation.h"

#include <QtNumeric>

namespace form_validation {
namespace {

// Plain decimal numbers such as 7, -3 and 7.5, white space around them allowed; no units,
// no infinities.
std::optional<double> decimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !qIsFinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> within(const QString &text, double lowest, double highest,
                              const QString &messageKey)
{
    const auto value = decimal(text);
    if (!value || *value < lowest || *value > highest)
        return messageKey;
    return std::nullopt;
}

} // namespace

std::optional<QString> input(const QString &text)
{
    return within(text, -qInf(), 20, QStringLiteral("general.invalid_message"));
}

std::optional<QString> scaleInput(const QString &text)
{
    return within(text, 50, 100, QStringLiteral("general.invalid_scale"));
}

std::optional<QString> inputDelayValue(const QString &text)
{
    return within(text, 0, 30, QStringLiteral("general.invalid_message_delay"));
}

} // namespace form_validation
