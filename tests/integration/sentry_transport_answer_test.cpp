// The error-report transport against a loopback endpoint whose answer has no useful end: the
// answer is cut off at its size cap, without waiting for the time limit, and the transport goes
// on with the next event.
#include "core/platform/error_reporting/sentry_transport.h"

#include "station_fixture.h"
#include "unbounded_answer_server.h"

#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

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
        const StationFixture station;
        UnboundedAnswerServer endpoint(endlessChunks
                                           ? UnboundedAnswerServer::Answer::EndlessChunks
                                           : UnboundedAnswerServer::Answer::HugeAnnounced);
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
    }
};

QTEST_GUILESS_MAIN(SentryTransportAnswerTest)
#include "sentry_transport_answer_test.moc"
