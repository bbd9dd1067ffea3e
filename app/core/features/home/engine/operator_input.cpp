/*
 * Reads typed numbers with one strict grammar and turns them into the values the print path uses:
 * delays, the scale query text, the report type text and the page orientation.
 */
#include "core/features/home/engine/operator_input.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

std::optional<double> parseDecimal(const QString &text)
{
    // The whole trimmed text must match, so "-", ".", "+5" and "1e3" are rejected before any
    // conversion.
    static const QRegularExpression decimal(QStringLiteral(R"(^-?(\d+(\.\d*)?|\.\d+)$)"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The C locale reads "." as the point whatever the station's language; a non-finite result is
    // refused.
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> normalizedDecimal(const QString &text)
{
    const std::optional<double> value = parseDecimal(text);
    if (!value)
        return std::nullopt;
    // Adding 0.0 turns -0 into 0.
    return QString::number(*value + 0.0, 'f', QLocale::FloatingPointShortest);
}

ChosenNumber chooseNumber(const QString &what, const QString &live, const QString &saved,
                          double defaultValue)
{
    if (const auto value = parseDecimal(live))
        return {*value, std::nullopt};
    const QString problem =
        what + QStringLiteral(" \"") + live + QStringLiteral("\" is not a number; ");
    // Example: a live "5,5" with a saved " 3 " yields 3 and a note ending "using the saved value
    // 3".
    if (const auto value = parseDecimal(saved))
        return {*value, problem + QStringLiteral("using the saved value ") + saved.trimmed()};
    return {defaultValue,
            problem + QStringLiteral("using the default ") + QString::number(defaultValue)};
}

std::chrono::milliseconds delayFromMinutes(double minutes)
{
    // Timers hold at most INT_MAX milliseconds (about 24 days).
    constexpr double longest = std::numeric_limits<int>::max();
    // Example: 2.5 minutes is 150000 ms; -1 is clamped to 0.
    const double milliseconds = std::clamp(minutes * 60000.0, 0.0, longest);
    return std::chrono::milliseconds(qint64(std::llround(milliseconds)));
}

QString scaleQueryText(double percent)
{
    QString text = QString::number(percent / 100.0, 'f', QLocale::FloatingPointShortest);
    // QString::number gives "1" for a factor of 1, so a whole factor gets ".0" appended.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString reportTypeText(int reportTypeIndex)
{
    return reportTypeIndex == 0 ? QStringLiteral("digitacho") : QStringLiteral("formal");
}

PageOrientation pageOrientationFor(int reportTypeIndex)
{
    return reportTypeIndex == 1 ? PageOrientation::Portrait : PageOrientation::Landscape;
}
