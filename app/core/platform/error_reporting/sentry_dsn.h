#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A project key of the form {scheme}://{public_key}@{host}[:{port}]{path}/{project_id}.
struct SentryDsn
{
    QString text;
    QString publicKey;
    QString projectId;
    QUrl envelopeUrl;

    // Absent when the text is not a usable key; the reason goes to *error.
    static std::optional<SentryDsn> parse(const QString &text, QString *error = nullptr);
};
