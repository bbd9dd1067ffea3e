/*
 * Sends blocking HTTP requests for tests and turns each reply into a plain HttpResult. request
 * builds the URL by appending the path text to the base address and adds a bearer header when a
 * token is given. get and post hand the reply to wait, which blocks until the reply finishes and
 * copies out the status, error, content type and body. postJson and logIn build bodies on top of
 * post, and tokenFor reads the access token out of a successful login.
 */
#include "http_test_client.h"

#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>

#include <memory>

HttpTestClient::HttpTestClient(QUrl baseUrl) : m_baseUrl(std::move(baseUrl))
{
    // With no proxy, requests to the simulator's local address go straight to it instead of
    // following any system proxy setting.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

QNetworkRequest HttpTestClient::request(const QString &pathAndQuery, const QString &token) const
{
    // This is string concatenation rather than URL resolution, so a query such as "?datetime=..."
    // is kept byte for byte as the caller wrote it.
    QNetworkRequest request(QUrl(m_baseUrl.toString() + pathAndQuery));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

HttpResult HttpTestClient::get(const QString &pathAndQuery, const QString &token)
{
    return wait(m_manager.get(request(pathAndQuery, token)));
}

HttpResult HttpTestClient::post(const QString &pathAndQuery, const QByteArray &body,
                                const QByteArray &contentType)
{
    // post never passes a token, so posted requests carry no Authorization header.
    QNetworkRequest request = this->request(pathAndQuery);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return wait(m_manager.post(request, body));
}

HttpResult HttpTestClient::postJson(const QString &pathAndQuery, const QJsonDocument &body)
{
    return post(pathAndQuery, body.toJson(QJsonDocument::Compact), "application/json");
}

HttpResult HttpTestClient::logIn(const QString &companyId, const QString &userId,
                                 const QString &password)
{
    return post(QStringLiteral("/auth/login"),
                formBody({{QStringLiteral("trazely_id"), companyId},
                          {QStringLiteral("user_id"), userId},
                          {QStringLiteral("password"), password}}),
                "application/x-www-form-urlencoded; charset=utf-8");
}

QString HttpTestClient::tokenFor(const QString &companyId, const QString &userId,
                                 const QString &password)
{
    const HttpResult result = logIn(companyId, userId, password);
    // Any status other than 200 gives an empty string, and so does a 200 whose JSON has no string
    // access_token.
    return result.status == 200
               ? result.json().object().value(QStringLiteral("access_token")).toString()
               : QString();
}

HttpResult HttpTestClient::wait(QNetworkReply *reply)
{
    // The reply is deleted when this returns, so callers must not keep or delete the pointer they
    // passed in.
    std::unique_ptr<QNetworkReply> owner(reply);
    // A reply that has already finished will not emit finished again, so spying on it would only
    // wait out the timeout.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The wait gives up after 60 seconds; an unanswered reply then has no status attribute,
        // and toInt turns that into 0.
        finished.wait(60000);
    }
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.body = reply->readAll();
    return result;
}

QByteArray HttpTestClient::formBody(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // Fields are joined with '&', and each name and value is percent-encoded, so the field
        // ("password", "a&=") becomes password=a%26%3D.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}
