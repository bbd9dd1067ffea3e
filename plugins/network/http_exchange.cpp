#include "http_exchange.h"

#include "transfer_watch.h"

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

NetworkExchangeEnd failed(NetworkExchangeEnd::Failure failure, QString text = {})
{
    NetworkExchangeEnd end;
    end.failure = failure;
    end.failureText = std::move(text);
    return end;
}

} // namespace

QCoro::Task<NetworkExchangeEnd> exchangeOnce(NetworkExchangeRequest request,
                                             std::shared_ptr<NetworkExchangeHold> hold)
{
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
    TransferWatch watch(*reply, request, hold);
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    if (watch.missed() != NetworkExchangeEnd::Failure::None)
        co_return failed(watch.missed(), watch.missedText());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !isAnswer(reply->error()))
        co_return failed(NetworkExchangeEnd::Failure::NoAnswer, reply->errorString());
    NetworkExchangeEnd end;
    end.status = status.toInt();
    end.body = watch.finishBody();
    // The last bytes may have gone over the limit, or not into the body file.
    if (watch.missed() != NetworkExchangeEnd::Failure::None)
        co_return failed(watch.missed(), watch.missedText());
    for (const auto &pair : reply->rawHeaderPairs())
        end.headers.append({pair.first, pair.second});
    co_return end;
}
