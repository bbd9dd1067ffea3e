#pragma once

#include <QString>

// A failure that names itself to error reports in other words than its text form, which console
// lines and callers rely on: an HTTP failure gives its route and status, say. A failure type
// derives from it beside std::exception, so that describeError() finds it.
class ReportedFailure
{
public:
    explicit ReportedFailure(QString reportedText = {}) : m_reportedText(std::move(reportedText)) {}
    virtual ~ReportedFailure() = default;

    // What an error report shows after the failure's type; empty: its text form.
    const QString &reportedText() const { return m_reportedText; }

private:
    QString m_reportedText;
};

// "GET /auth/latest-services answered HTTP 503": an answer the station could not use, as error
// reports name it. The route comes from describeRoute(), without query or host.
QString answeredText(const QString &route, int status);
