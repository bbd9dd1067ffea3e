#pragma once

// A plain HTTP client for the simulator tests: sends a request over real HTTP and waits for the
// whole answer.

#include <QByteArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <utility>

struct HttpResult
{
    int status = 0; // 0 when no answer arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentType;
    QByteArray body;

    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

class HttpTestClient final
{
public:
    explicit HttpTestClient(QUrl baseUrl);

    // pathAndQuery is appended to the base address as it stands.
    QNetworkRequest request(const QString &pathAndQuery, const QString &token = {}) const;

    HttpResult get(const QString &pathAndQuery, const QString &token = {});
    HttpResult post(const QString &pathAndQuery, const QByteArray &body,
                    const QByteArray &contentType);
    HttpResult postJson(const QString &pathAndQuery, const QJsonDocument &body);
    // The login form, each value percent-encoded as a careful client does.
    HttpResult logIn(const QString &companyId, const QString &userId, const QString &password);
    // A login that must succeed; returns the token.
    QString tokenFor(const QString &companyId, const QString &userId, const QString &password);

    QNetworkAccessManager &manager() { return m_manager; }

    static HttpResult wait(QNetworkReply *reply);
    static QByteArray formBody(const QList<std::pair<QString, QString>> &fields);

private:
    QUrl m_baseUrl;
    QNetworkAccessManager m_manager;
};
