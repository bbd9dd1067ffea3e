#include "utils/http_client.h"

#include "platform/clock/clock.h"
#include "platform/config/answer_limits.h"
#include "platform/config/dot_env.h"
#include "utils/locale.h"
#include "utils/token_helper.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

#include <memory>

namespace {

constexpr int kMaxRedirects = 10;

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray headerIn(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    return !a.host().isEmpty() && scheme == b.scheme().toLower() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

QString secondsText(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0) + QStringLiteral(" s");
}

// "GET http://host/path": what the messages say the failure was about (never a header).
QString describe(const ApiRequest &request)
{
    return QString(QString::fromLatin1(request.method) + u' ' +
                   request.url.toDisplayString(QUrl::RemoveUserInfo));
}

// One manager for the whole run, made on the UI thread the first time a request is sent.
QNetworkAccessManager &sharedNetworkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QCoreApplication *application = QCoreApplication::instance();
        Q_ASSERT(application && QThread::currentThread() == application->thread());
        manager = new QNetworkAccessManager(application);
        // Gone before the application object: its HTTP thread may still be delivering events,
        // which needs the application to exist.
        qAddPostRoutine([] { delete manager.data(); });
    }
    return *manager;
}

struct DeleteLater
{
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

// Without a bound, Qt's network thread takes in what the socket offers however slowly this
// thread reads it, and holds back readyRead while more is queued: an endless answer would pile up
// there, unseen by the size limit. With it, the network thread waits until this one has read.
constexpr qint64 networkReadBufferBytes = qint64(1024) * 1024;

// Holds one transfer to its limits and takes its body as it arrives. Time runs on the app's
// clock: the idle limit starts again whenever bytes move; the total limit is one timer for every
// hop. The size limit is checked against Content-Length as soon as the headers are in, and
// against the bytes received, before they are kept; either aborts the transfer.
class TransferWatch final : public QObject
{
public:
    TransferWatch(QNetworkReply &reply, const ApiRequest &request, ClockTimer *totalTimer)
        : m_reply(&reply), m_idleLimit(request.idleTimeout),
          m_maxBodyBytes(request.maxBodyBytes.value_or(answer_limits::listBytes())),
          m_bodyFile(request.bodyFile), m_idleTimer(appClock().createTimer())
    {
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer.get(), &ClockTimer::timeout, this, [this] {
            abortFor(QNetworkReply::TimeoutError,
                     m_heardBack
                         ? QStringLiteral("the transfer stalled for ") + secondsText(m_idleLimit)
                         : QStringLiteral("no answer within ") + secondsText(m_idleLimit));
        });
        if (totalTimer && request.totalTimeout)
            connect(totalTimer, &ClockTimer::timeout, this, [this, limit = *request.totalTimeout] {
                abortFor(QNetworkReply::TimeoutError,
                         QStringLiteral("not finished within ") + secondsText(limit));
            });
        const auto heardBack = [this] {
            m_heardBack = true;
            restartIdle();
        };
        connect(&reply, &QNetworkReply::metaDataChanged, this, [this, heardBack] {
            heardBack();
            checkAnnouncedSize();
        });
        connect(&reply, &QNetworkReply::readyRead, this, [this, heardBack] {
            heardBack();
            takeBody();
        });
        connect(&reply, &QNetworkReply::downloadProgress, this, heardBack);
        connect(&reply, &QNetworkReply::uploadProgress, this, [this] { restartIdle(); });
        connect(&reply, &QNetworkReply::finished, this, [this] { m_idleTimer->stop(); });
        restartIdle();
    }

    // Takes what is left once the reply has finished; the whole body.
    QByteArray finishBody()
    {
        takeBody();
        return std::move(m_body);
    }

    // What a limit cut short; empty when none did.
    const QString &missedLimit() const { return m_missedLimit; }
    // Which limit: QNetworkReply::TimeoutError for time, UnknownContentError for size,
    // OperationCanceledError for a body file that did not take the bytes.
    QNetworkReply::NetworkError missedCode() const { return m_missedCode; }

private:
    void restartIdle()
    {
        if (!m_reply->isFinished())
            m_idleTimer->start(m_idleLimit);
    }

    QString tooLargeText() const
    {
        return QStringLiteral("the answer is larger than ") +
               answer_limits::sizeText(m_maxBodyBytes);
    }

    // Refused before any byte of the body is kept. The buffer is reserved from the announced
    // size only once that size is known to be within the limit.
    void checkAnnouncedSize()
    {
        bool known = false;
        const qint64 announced =
            m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || announced <= 0)
            return;
        if (announced > m_maxBodyBytes) {
            abortFor(QNetworkReply::UnknownContentError, tooLargeText());
            return;
        }
        if (!m_bodyFile && m_body.capacity() < announced)
            m_body.reserve(announced);
    }

    // Qt's own buffer stays small this way, and a large PDF is held once rather than twice.
    void takeBody()
    {
        if (!m_missedLimit.isEmpty())
            return;
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (m_received + available > m_maxBodyBytes) {
            abortFor(QNetworkReply::UnknownContentError, tooLargeText());
            return;
        }
        m_received += available;
        if (!m_bodyFile) {
            m_body.append(m_reply->read(available));
            return;
        }
        const QByteArray bytes = m_reply->read(available);
        if (m_bodyFile->write(bytes) != bytes.size())
            abortFor(QNetworkReply::OperationCanceledError,
                     QStringLiteral("the answer could not be written to ") +
                         m_bodyFile->fileName() + QStringLiteral(": ") + m_bodyFile->errorString());
    }

    void abortFor(QNetworkReply::NetworkError code, const QString &what)
    {
        if (!m_missedLimit.isEmpty() ||
            (m_reply->isFinished() && code == QNetworkReply::TimeoutError))
            return;
        m_missedLimit = what;
        m_missedCode = code;
        m_idleTimer->stop();
        m_body = QByteArray();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    std::chrono::milliseconds m_idleLimit;
    qint64 m_maxBodyBytes;
    QFileDevice *m_bodyFile;
    std::unique_ptr<ClockTimer> m_idleTimer;
    QByteArray m_body;
    qint64 m_received = 0;
    bool m_heardBack = false;
    QString m_missedLimit;
    QNetworkReply::NetworkError m_missedCode = QNetworkReply::NoError;
};

// Qt reports HTTP error statuses as errors too; those are answers, not transport failures.
bool isAnswer(QNetworkReply::NetworkError code)
{
    return code == QNetworkReply::NoError ||
           (code >= QNetworkReply::ContentAccessDenied &&
            code != QNetworkReply::ProtocolUnknownError && code != QNetworkReply::ProtocolFailure);
}

// One exchange with the server, without following redirects.
QCoro::Task<ApiResponse> exchange(ApiRequest request, ClockTimer *totalTimer)
{
    // The body of an earlier hop (a redirect's page) is not part of the answer.
    if (request.bodyFile && !(request.bodyFile->seek(0) && request.bodyFile->resize(0)))
        throw HttpTransportError(QNetworkReply::OperationCanceledError,
                                 QString(describe(request) +
                                         QStringLiteral(": the file for the answer cannot be "
                                                        "emptied: ") +
                                         request.bodyFile->errorString()));
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        sharedNetworkManager().sendCustomRequest(networkRequest, request.method, request.body));
    // Set once the reply has started: a request with a body starts on the next turn of the event
    // loop, and a size set before that never reaches the network thread.
    QMetaObject::invokeMethod(
        reply.get(), [raw = reply.get()] { raw->setReadBufferSize(networkReadBufferBytes); },
        Qt::QueuedConnection);
    TransferWatch watch(*reply, request, totalTimer);
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    const auto failure = [&request](const QString &what) {
        return QString(describe(request) + QStringLiteral(": ") + what);
    };
    if (watch.missedCode() == QNetworkReply::UnknownContentError)
        throw HttpTransportError::oversize(failure(watch.missedLimit()));
    if (!watch.missedLimit().isEmpty())
        throw HttpTransportError(watch.missedCode(), failure(watch.missedLimit()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !isAnswer(reply->error()))
        throw HttpTransportError(reply->error(), failure(reply->errorString()));
    ApiResponse response;
    response.status = status.toInt();
    response.body = watch.finishBody();
    // The last bytes may have gone over the limit, or not into the body file.
    if (watch.missedCode() == QNetworkReply::UnknownContentError)
        throw HttpTransportError::oversize(failure(watch.missedLimit()));
    if (!watch.missedLimit().isEmpty())
        throw HttpTransportError(watch.missedCode(), failure(watch.missedLimit()));
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    co_return response;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request for the next hop, or a HttpTransportError when the hop must not be taken.
ApiRequest nextHop(ApiRequest request, const ApiResponse &redirect, int hop)
{
    const QString where = describe(request);
    if (hop >= kMaxRedirects)
        throw HttpTransportError(
            QNetworkReply::TooManyRedirectsError,
            QString(where + QStringLiteral(": more than %1 redirects").arg(kMaxRedirects)));
    const QUrl target = request.url.resolved(QUrl::fromEncoded(redirect.header("Location")));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpTransportError(
            QNetworkReply::ProtocolUnknownError,
            QString(where + QStringLiteral(": redirected to an unusable address")));
    if (request.url.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        throw HttpTransportError(
            QNetworkReply::InsecureRedirectError,
            QString(where + QStringLiteral(": refused a redirect from https to http")));

    // The bearer token belongs to the origin it was addressed to.
    if (!sameOrigin(target, request.url))
        request.removeHeader("Authorization");
    const bool becomesGet =
        (redirect.status == 303 && request.method != "HEAD") ||
        ((redirect.status == 301 || redirect.status == 302) && request.method == "POST");
    if (becomesGet) {
        request.method = "GET";
        request.body.clear();
    }
    request.url = target;
    return request;
}

} // namespace

QByteArray ApiRequest::header(const QByteArray &name) const
{
    return headerIn(headers, name);
}

bool ApiRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (sameName(header.first, name))
            return true;
    return false;
}

void ApiRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
        throw std::invalid_argument("The value of the header \"" + name.toStdString() +
                                    "\" holds a line break or NUL and cannot be sent");
    removeHeader(name);
    headers.append({name, value});
}

void ApiRequest::removeHeader(const QByteArray &name)
{
    headers.removeIf([&name](const auto &header) { return sameName(header.first, name); });
}

QByteArray ApiResponse::header(const QByteArray &name) const
{
    return headerIn(headers, name);
}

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

bool isServiceOrigin(const QUrl &url)
{
    const auto baseUrl = DotEnv::instance().get(QStringLiteral("BASE_URL"));
    return baseUrl && sameOrigin(url, QUrl(*baseUrl));
}

QCoro::Task<ApiResponse> HttpClient::send(ApiRequest request)
{
    ApiRequest stamped = co_await headersForRequest(std::move(request));
    co_return co_await sendRequest(std::move(stamped));
}

QCoro::Task<ApiResponse> HttpClient::get(QUrl url)
{
    ApiRequest request;
    request.url = std::move(url);
    co_return co_await send(std::move(request));
}

QCoro::Task<ApiRequest> HttpClient::headersForRequest(ApiRequest request)
{
    // The token is read afresh for each request (a login a moment ago counts) and only for the
    // service itself: any other address gets no "Authorization" at all.
    std::optional<PersonalToken> token;
    if (isServiceOrigin(request.url))
        token = co_await TokenHelper().retrieve();
    const QString language = co_await getLocale();

    if (token)
        request.setHeader("Authorization", token->toString().toUtf8());
    else
        request.removeHeader("Authorization");
    request.setHeader("Content-Language", language.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    request.setHeader("ngrok-skip-browser-warning", "true");
    co_return request;
}

QCoro::Task<ApiResponse> sendRequest(ApiRequest request)
{
    std::unique_ptr<ClockTimer> totalTimer;
    if (request.totalTimeout) {
        totalTimer = appClock().createTimer();
        totalTimer->setSingleShot(true);
        totalTimer->start(*request.totalTimeout);
    }
    for (int hop = 0;; ++hop) {
        ApiResponse response = co_await exchange(request, totalTimer.get());
        if (!isRedirect(response.status) || response.header("Location").isEmpty())
            co_return response;
        request = nextHop(std::move(request), response, hop);
    }
}
