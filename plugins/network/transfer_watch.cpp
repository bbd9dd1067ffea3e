#include "transfer_watch.h"

#include <QFileDevice>

TransferWatch::TransferWatch(QNetworkReply &reply, const NetworkExchangeRequest &request,
                             std::shared_ptr<NetworkExchangeHold> hold)
    : m_reply(&reply), m_maxBodyBytes(request.maxBodyBytes), m_bodyFile(request.bodyFile),
      m_hold(std::move(hold))
{
    using Activity = NetworkExchangeHold::Activity;
    const auto tell = [this](Activity activity) {
        if (m_hold->onActivity && !m_reply->isFinished())
            m_hold->onActivity(activity);
    };
    connect(&reply, &QNetworkReply::metaDataChanged, this, [this, tell] {
        tell(Activity::Receiving);
        checkAnnouncedSize();
    });
    connect(&reply, &QNetworkReply::readyRead, this, [this, tell] {
        tell(Activity::Receiving);
        takeBody();
    });
    connect(&reply, &QNetworkReply::downloadProgress, this, [tell] { tell(Activity::Receiving); });
    connect(&reply, &QNetworkReply::uploadProgress, this, [tell] { tell(Activity::Sending); });
    m_hold->stop = [this] {
        if (m_reply->isFinished() || m_missed != NetworkExchangeEnd::Failure::None)
            return false;
        abortFor(NetworkExchangeEnd::Failure::Stopped);
        return true;
    };
}

// The hold outlives the exchange: from now on there is nothing left to stop.
TransferWatch::~TransferWatch()
{
    m_hold->stop = [] { return false; };
}

QByteArray TransferWatch::finishBody()
{
    takeBody();
    return std::move(m_body);
}

// Refused before any byte of the body is kept. The buffer is reserved from the announced size
// only once that size is known to be within the limit.
void TransferWatch::checkAnnouncedSize()
{
    bool known = false;
    const qint64 announced =
        m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || announced <= 0)
        return;
    if (announced > m_maxBodyBytes) {
        abortFor(NetworkExchangeEnd::Failure::TooLarge);
        return;
    }
    if (!m_bodyFile && m_body.capacity() < announced)
        m_body.reserve(announced);
}

// Qt's own buffer stays small this way, and a large PDF is held once rather than twice.
void TransferWatch::takeBody()
{
    if (m_missed != NetworkExchangeEnd::Failure::None)
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    if (m_received + available > m_maxBodyBytes) {
        abortFor(NetworkExchangeEnd::Failure::TooLarge);
        return;
    }
    m_received += available;
    if (!m_bodyFile) {
        m_body.append(m_reply->read(available));
        return;
    }
    // Through one small buffer: a buffer per arrival as large as what arrived would be kept by the
    // allocator after the download, for as long as the station runs.
    char chunk[64 * 1024];
    qint64 read = 0;
    while ((read = m_reply->read(chunk, sizeof chunk)) > 0) {
        if (m_bodyFile->write(chunk, read) != read) {
            abortFor(NetworkExchangeEnd::Failure::BodyNotWritten, m_bodyFile->errorString());
            return;
        }
    }
}

void TransferWatch::abortFor(NetworkExchangeEnd::Failure failure, const QString &text)
{
    if (m_missed != NetworkExchangeEnd::Failure::None)
        return;
    m_missed = failure;
    m_missedText = text;
    m_body = QByteArray();
    m_reply->abort();
}
