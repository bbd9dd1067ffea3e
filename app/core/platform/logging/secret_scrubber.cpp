/*
 * Masks secrets in a text in three passes. Authorization header values and bearer tokens are
 * replaced by regular-expression substitution that keeps the key. Key/value pairs with
 * password-like keys are then rebuilt by hand, so that a quoted value keeps its quotes around the
 * mask.
 */
#include "core/platform/logging/secret_scrubber.h"

#include <QRegularExpression>

namespace {

const QString filtered = QStringLiteral("[Filtered]");

// Each rule keeps its first group (the key) and replaces the value that follows it.
const QRegularExpression &authorizationHeader()
{
    static const QRegularExpression rule(
        QStringLiteral(R"((\bauthorization["']?\s*[:=]\s*["']?)[^\r\n"',}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return rule;
}

const QRegularExpression &bearerToken()
{
    static const QRegularExpression rule(QStringLiteral(R"((\bbearer\s+)[A-Za-z0-9\-._~+/]+=*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return rule;
}

// A quoted value is replaced up to its closing quote, so a password with spaces goes whole.
const QRegularExpression &secretField()
{
    static const QRegularExpression rule(
        QStringLiteral(
            R"((\b[\w-]*(?:password|passwd|pwd|secret|token|api[_-]?key)["']?\s*[:=]\s*))"
            R"(("[^"]*"|'[^']*'|[^&\s"',;}]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return rule;
}

// Copies the text between matches unchanged and rewrites only group 2: password="a b" becomes
// password="[Filtered]", while pwd=x becomes pwd=[Filtered].
QString replaceSecretFields(const QString &text)
{
    QString result;
    qsizetype copied = 0;
    auto matches = secretField().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const QString value = match.captured(2);
        const bool quoted =
            value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''));
        result += text.mid(copied, match.capturedStart(2) - copied);
        result += quoted ? QString(value.front() + filtered + value.front()) : filtered;
        // copied marks the end of the last replaced value, so the next slice starts right after
        // it.
        copied = match.capturedEnd(2);
    }
    // Appends the tail after the last match, or the whole text when nothing matched.
    result += text.mid(copied);
    return result;
}

} // namespace

QString scrubSecrets(const QString &text)
{
    QString result = text;
    // The \1 puts back the key captured by each header rule ahead of the mask.
    const QString replacement = QStringLiteral("\\1") + filtered;
    result.replace(authorizationHeader(), replacement);
    result.replace(bearerToken(), replacement);
    return replaceSecretFields(result);
}
