#pragma once

#include "core/platform/http/network_module.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <memory>

// Holds one transfer to its size limit, takes its body as it arrives and tells the station's hold
// when bytes move (the station keeps the time). The size limit is checked against Content-Length
// as soon as the headers are in, and against the bytes received, before they are kept; either
// aborts the transfer, as does the hold's stop.
class TransferWatch final : public QObject
{
public:
    TransferWatch(QNetworkReply &reply, const NetworkExchangeRequest &request,
                  std::shared_ptr<NetworkExchangeHold> hold);
    ~TransferWatch() override;

    // Takes what is left once the reply has finished; the whole body.
    QByteArray finishBody();

    // What cut the transfer short (None when nothing did), and in whose words.
    NetworkExchangeEnd::Failure missed() const { return m_missed; }
    const QString &missedText() const { return m_missedText; }

private:
    void checkAnnouncedSize();
    void takeBody();
    void abortFor(NetworkExchangeEnd::Failure failure, const QString &text = {});

    QNetworkReply *m_reply;
    qint64 m_maxBodyBytes;
    QFileDevice *m_bodyFile;
    std::shared_ptr<NetworkExchangeHold> m_hold;
    QByteArray m_body;
    qint64 m_received = 0;
    NetworkExchangeEnd::Failure m_missed = NetworkExchangeEnd::Failure::None;
    QString m_missedText;
};
