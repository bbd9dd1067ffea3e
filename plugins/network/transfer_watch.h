#pragma once

#include "core/platform/http/api_request.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class ClockTimer;

// Holds one transfer to its limits and takes its body as it arrives. Time runs on the app's
// clock: the idle limit starts again whenever bytes move; the total limit is one timer for every
// hop. The size limit is checked against Content-Length as soon as the headers are in, and
// against the bytes received, before they are kept; either aborts the transfer.
class TransferWatch final : public QObject
{
public:
    TransferWatch(QNetworkReply &reply, const ApiRequest &request, ClockTimer *totalTimer);
    ~TransferWatch() override;

    // Takes what is left once the reply has finished; the whole body.
    QByteArray finishBody();

    // What a limit cut short; empty when none did.
    const QString &missedLimit() const { return m_missedLimit; }
    // Which limit: QNetworkReply::TimeoutError for time, UnknownContentError for size,
    // OperationCanceledError for a body file that did not take the bytes.
    QNetworkReply::NetworkError missedCode() const { return m_missedCode; }

private:
    void restartIdle();
    QString tooLargeText() const;
    void checkAnnouncedSize();
    void takeBody();
    void abortFor(QNetworkReply::NetworkError code, const QString &what);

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
