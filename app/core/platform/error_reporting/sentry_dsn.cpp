/*
 * Splits a project key into its public key, project id and the address envelopes are posted to. It
 * stops at the first missing part and writes that reason to *error when a pointer is given.
 */
#include "core/platform/error_reporting/sentry_dsn.h"

std::optional<SentryDsn> SentryDsn::parse(const QString &text, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<SentryDsn> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    // Surrounding spaces are trimmed here and in the stored text, so a key with a trailing newline
    // still parses.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return fail(QStringLiteral("the DSN is not an http(s) address"));
    if (url.userName().isEmpty())
        return fail(QStringLiteral("the DSN has no public key"));
    if (url.host().isEmpty())
        return fail(QStringLiteral("the DSN has no host"));

    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    const QString projectId = path.mid(lastSlash + 1);
    if (lastSlash < 0 || projectId.isEmpty())
        return fail(QStringLiteral("the DSN has no project id"));

    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    endpoint.setPort(url.port());
    endpoint.setPath(path.left(lastSlash) + QStringLiteral("/api/") + projectId +
                     QStringLiteral("/envelope/"));

    SentryDsn dsn;
    dsn.text = text.trimmed();
    dsn.publicKey = url.userName();
    dsn.projectId = projectId;
    dsn.envelopeUrl = endpoint;
    return dsn;
}
