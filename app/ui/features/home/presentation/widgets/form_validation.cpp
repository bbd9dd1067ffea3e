#include "ui/features/home/presentation/widgets/form_validation.h"

#include "core/features/home/engine/operator_input.h"

#include <QtNumeric>

namespace form_validation {
namespace {

std::optional<QString> within(const QString &text, double lowest, double highest,
                              const QString &messageKey)
{
    // The print path reads the saved texts with the same parser, so whatever passes here prints.
    const auto value = parseDecimal(text);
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
