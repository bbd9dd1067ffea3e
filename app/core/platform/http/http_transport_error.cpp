#include "core/platform/http/http_transport_error.h"

HttpTransportError::HttpTransportError(QNetworkReply::NetworkError code, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(code)
{}

HttpTransportError HttpTransportError::oversize(const QString &message)
{
    HttpTransportError error(QNetworkReply::UnknownContentError, message);
    error.m_tooLarge = true;
    return error;
}

bool HttpTransportError::timedOut() const
{
    return m_code == QNetworkReply::TimeoutError;
}
