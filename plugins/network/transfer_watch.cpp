#include "transfer_watch.h"

#include "core/platform/clock/clock.h"
#include "core/platform/config/answer_limits.h"

namespace {

QString secondsText(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0) + QStringLiteral(" s");
}

} // namespace

TransferWatch::TransferWatch(QNetworkReply &reply, const ApiRequest &request,
                             ClockTimer *totalTimer)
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

TransferWatch::~TransferWatch() = default;

QByteArray TransferWatch::finishBody()
{
    takeBody();
    return std::move(m_body);
}

void TransferWatch::restartIdle()
{
    if (!m_reply->isFinished())
        m_idleTimer->start(m_idleLimit);
}

QString TransferWatch::tooLargeText() const
{
    return QStringLiteral("the answer is larger than ") + answer_limits::sizeText(m_maxBodyBytes);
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
        abortFor(QNetworkReply::UnknownContentError, tooLargeText());
        return;
    }
    if (!m_bodyFile && m_body.capacity() < announced)
        m_body.reserve(announced);
}

// Qt's own buffer stays small this way, and a large PDF is held once rather than twice.
void TransferWatch::takeBody()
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
    // Through one small buffer: a buffer per arrival as large as what arrived would be kept by the
    // allocator after the download, for as long as the station runs.
    char chunk[64 * 1024];
    qint64 read = 0;
    while ((read = m_reply->read(chunk, sizeof chunk)) > 0) {
        if (m_bodyFile->write(chunk, read) != read) {
            abortFor(QNetworkReply::OperationCanceledError,
                     QStringLiteral("the answer could not be written to ") +
                         m_bodyFile->fileName() + QStringLiteral(": ") + m_bodyFile->errorString());
            return;
        }
    }
}

void TransferWatch::abortFor(QNetworkReply::NetworkError code, const QString &what)
{
    if (!m_missedLimit.isEmpty() || (m_reply->isFinished() && code == QNetworkReply::TimeoutError))
        return;
    m_missedLimit = what;
    m_missedCode = code;
    m_idleTimer->stop();
    m_body = QByteArray();
    m_reply->abort();
}
