#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

// The request did not get an answer: refused, dropped, timed out, too large, aborted, redirected
// badly.
class HttpTransportError final : public std::runtime_error
{
public:
    HttpTransportError(QNetworkReply::NetworkError code, const QString &message);
    // The answer was larger than the request's maxBodyBytes.
    static HttpTransportError oversize(const QString &message);
    QNetworkReply::NetworkError code() const { return m_code; }
    bool timedOut() const;
    bool tooLarge() const { return m_tooLarge; }

private:
    QNetworkReply::NetworkError m_code;
    bool m_tooLarge = false;
};
