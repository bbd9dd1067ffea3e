// The error-report transport against a loopback endpoint whose answer has no useful end: the
// answer is cut off at its size cap, without waiting for the time limit, and the transport goes
// on with the next event.
#include "platform/clock/fake_clock.h"
#include "platform/error_reporting/sentry_transport.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Answers every request with endless chunks as fast as the connection takes them, or with a
// Content-Length of 3 GB and nothing after it.
class EndlessEndpoint final : public QObject
{
public:
    explicit EndlessEndpoint(bool endlessChunks) : m_endlessChunks(endlessChunks)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    int answered() const { return m_answered; }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (socket->property("answering").toBool() || !request.contains("\r\n\r\n"))
            return;
        socket->setProperty("answering", true);
        ++m_answered;
        if (m_endlessChunks) {
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            feed(socket);
        } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\n\r\n{");
        }
    }
    void feed(QTcpSocket *socket)
    {
        static const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, 'x') + "\r\n";
        while (m_endlessChunks && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    }

    QTcpServer m_server;
    bool m_endlessChunks;
    int m_answered = 0;
};

SentryEvent messageEvent(const QString &id)
{
    SentryEvent event;
    event.eventId = id;
    event.timestamp = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    event.message = QStringLiteral("test");
    return event;
}

} // namespace

class SentryTransportAnswerTest final : public QObject
{
    Q_OBJECT

private slots:
    void anAnswerWithoutEndIsCutOffAtItsCap_data()
    {
        QTest::addColumn<bool>("endlessChunks");
        QTest::newRow("endless chunks") << true;
        QTest::newRow("3 GB announced") << false;
    }
    void anAnswerWithoutEndIsCutOffAtItsCap()
    {
        QFETCH(bool, endlessChunks);
        // Virtual time stands still: only the size cap can end these answers.
        setClock(std::make_shared<FakeClock>());
        EndlessEndpoint endpoint(endlessChunks);
        const auto dsn = SentryDsn::parse(
            QStringLiteral("http://publickey@127.0.0.1:%1/42").arg(endpoint.port()));
        QVERIFY(dsn);
        SentryTransport transport(*dsn, 10, 30s);
        for (const char *id : {"first", "second"})
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("event %1 answer cut off: "
                                                                   "larger than 65536 bytes")
                                                        .arg(QLatin1String(id))));
        transport.enqueue(messageEvent(QStringLiteral("first")), StackTrace());
        transport.enqueue(messageEvent(QStringLiteral("second")), StackTrace());
        QTRY_COMPARE_WITH_TIMEOUT(transport.pendingCount(), 0, 20000);
        QCOMPARE(endpoint.answered(), 2);
        setClock(std::make_shared<RealClock>());
    }
};

QTEST_GUILESS_MAIN(SentryTransportAnswerTest)
#include "sentry_transport_answer_test.moc"
