#include "http_exchange.h"

#include "transfer_watch.h"

#include "core/platform/http/http_transport_error.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

#include <memory>

namespace {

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
constexpr qint64 networkReadBufferBytes = qint64(256) * 1024;

// Qt reports HTTP error statuses as errors too; those are answers, not transport failures.
bool isAnswer(QNetworkReply::NetworkError code)
{
    return code == QNetworkReply::NoError ||
           (code >= QNetworkReply::ContentAccessDenied &&
            code != QNetworkReply::ProtocolUnknownError && code != QNetworkReply::ProtocolFailure);
}

} // namespace

QCoro::Task<ApiResponse> exchangeOnce(ApiRequest request, ClockTimer *totalTimer)
{
    // The body of an earlier hop (a redirect's page) is not part of the answer.
    if (request.bodyFile && !(request.bodyFile->seek(0) && request.bodyFile->resize(0)))
        throw HttpTransportError(QNetworkReply::OperationCanceledError,
                                 QString(describeRequest(request) +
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
        return QString(describeRequest(request) + QStringLiteral(": ") + what);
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
