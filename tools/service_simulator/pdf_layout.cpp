/*
 * Reads the PDF layout from query fields in a fixed order: the four margins, their totals per
 * direction, the scale, then the type. The first missing or out-of-range value stops parsing with
 * a message that names it.
 */
#include "pdf_layout.h"

#include <cmath>

namespace {

constexpr double kMaxMarginMm = 100;
// Both margins of one direction together must leave room on the short side of A4 (210 mm).
constexpr double kMaxMarginPairMm = 180;
constexpr double kMaxScale = 10;

// Parses one required field as a finite number within minimum and maximum inclusive; top=120
// against a maximum of 100 gives an error that quotes "120".
std::variant<double, QString> number(const FormFields &query, const QString &name, double minimum,
                                     double maximum)
{
    const std::optional<QString> text = formValue(query, name);
    if (!text)
        return QStringLiteral("The %1 parameter is required.").arg(name);
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < minimum || value > maximum) {
        return QStringLiteral("The %1 parameter must be a number from %2 to %3, not \"%4\".")
            .arg(name)
            .arg(minimum)
            .arg(maximum)
            .arg(*text);
    }
    return value;
}

} // namespace

std::variant<PdfLayout, QString> parsePdfLayout(const FormFields &query)
{
    PdfLayout layout;
    // Pointers into layout let one loop fill all four margins, checked in the order listed.
    const std::pair<QString, double *> margins[] = {
        {QStringLiteral("top"), &layout.topMm},
        {QStringLiteral("bottom"), &layout.bottomMm},
        {QStringLiteral("left"), &layout.leftMm},
        {QStringLiteral("right"), &layout.rightMm},
    };
    for (const auto &[name, target] : margins) {
        const auto value = number(query, name, 0, kMaxMarginMm);
        if (const QString *error = std::get_if<QString>(&value))
            return *error;
        *target = std::get<double>(value);
    }
    // Each margin may reach 100 mm, but a top of 100 plus a bottom of 90 makes 190 mm and is
    // refused.
    if (layout.topMm + layout.bottomMm > kMaxMarginPairMm ||
        layout.leftMm + layout.rightMm > kMaxMarginPairMm)
        return QStringLiteral("The margins leave no room for the report.");

    // A scale of 0 would draw nothing: the smallest accepted is 1 %.
    const auto scale = number(query, QStringLiteral("scale"), 0.01, kMaxScale);
    if (const QString *error = std::get_if<QString>(&scale))
        return *error;
    layout.scale = std::get<double>(scale);

    // A missing type reads as empty and fails the same way as an unknown one.
    const QString type = formValue(query, QStringLiteral("type")).value_or(QString());
    if (type == u"digitacho")
        layout.type = ReportType::Digitacho;
    else if (type == u"formal")
        layout.type = ReportType::Formal;
    else
        return QStringLiteral("The type parameter must be \"digitacho\" or \"formal\".");
    return layout;
}
