// The limits of the station's HTTP client over loopback: the time limits on the app's clock and
// the size limits, the configured ones and those of answers without a useful end.
#include "core/platform/config/answer_limits.h"
#include "core/utils/http_client.h"

#include "http_client_fixture.h"

#include "fake_credential_store.h"
#include "service_simulator.h"
#include "station_fixture.h"
#include "unbounded_answer_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The most memory the process has held so far, in bytes; none where the system does not say.
std::optional<qint64> peakMemoryBytes()
{
    // VmHWM is the peak resident memory, reported in kB; where this file cannot be opened, the
    // memory check below is skipped.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return std::nullopt;
}

} // namespace

class HttpClientLimitsTest final : public QObject, private HttpClientFixture
{
    Q_OBJECT

private slots:
    // Each row gets a fresh station and simulator, so tokens, faults and recorded requests never
    // carry over between rows.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The limits run on the app's clock: nothing happens until the clock reaches them.
    void timeLimits_data()
    {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("totalMs"); // 0: the default, -1: none
        QTest::addColumn<int>("firesAfterMs");
        QTest::addColumn<QString>("message");
        // A total of -1 leaves only the idle limit, which fires at 60 s. A total of 0 keeps the
        // default total limit, and that fires at 60 s, well before the 600 s idle limit.
        QTest::newRow("default idle limit") << 60000 << -1 << 60000 << "no answer within 60 s";
        QTest::newRow("default total limit") << 600000 << 0 << 60000 << "not finished within 60 s";
        QTest::newRow("total limit first") << 60000 << 20000 << 20000 << "not finished within 20 s";
        QTest::newRow("idle limit first") << 1500 << 20000 << 1500 << "no answer within 1.5 s";
    }

    void timeLimits()
    {
        QFETCH(int, idleMs);
        QFETCH(int, totalMs);
        QFETCH(int, firesAfterMs);
        QFETCH(QString, message);
        FakeClock &clock = m_station->clock();
        const QString token = m_simulator->issueToken();
        m_store->items.insert("personal_token", token);
        // The simulator holds its answer for ten minutes, longer than any limit here, so only a
        // limit can end the request.
        Fault hung;
        hung.delay = 10min;
        m_simulator->injectFault(SimulatedRoute::Latest, hung);

        ApiRequest request = getRequest(latestServices(m_simulator->baseUrl()));
        request.idleTimeout = std::chrono::milliseconds(idleMs);
        // Zero leaves the request's default total limit as it is; a negative value removes the
        // total limit.
        if (totalMs > 0)
            request.totalTimeout = std::chrono::milliseconds(totalMs);
        if (totalMs < 0)
            request.totalTimeout.reset();
        auto pending = attempt(request);
        // The request must be under way at the simulator before the clock moves.
        QTRY_COMPARE(m_simulator->requests().size(), 1);
        // One millisecond short of the limit nothing may fire. With 1500 ms, the clock moves 1499
        // ms, events are processed and the task is still pending; the last 1 ms must end it.
        clock.advance(std::chrono::milliseconds(firesAfterMs) - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!pending.isReady());
        clock.advance(1ms);

        const Outcome outcome = QCoro::waitFor(std::move(pending));
        QVERIFY(!outcome.response);
        QVERIFY(outcome.timedOut);
        QVERIFY2(outcome.error.endsWith(message), qPrintable(outcome.error));
        QVERIFY(outcome.error.contains("/auth/latest-services"));
        // The message names the path but must not contain the token that was sent as a credential.
        QVERIFY(!outcome.error.contains(token));
    }

    // Answers without a useful end fail by their limits: the size ones at once, whatever the
    // clock says, and the time one on the clock; none is buffered without bound.
    void unboundedAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("message");
        // Endless chunks hit the 8 MiB default list limit, or 64 MiB when the request takes the
        // PDF limit. A 3 GB announced body fails against the list limit.
        QTest::newRow("endless chunks, list limit")
            << int(UnboundedAnswerServer::Answer::EndlessChunks) << false
            << "the answer is larger than 8 MiB";
        QTest::newRow("endless chunks, PDF limit")
            << int(UnboundedAnswerServer::Answer::EndlessChunks) << true
            << "the answer is larger than 64 MiB";
        QTest::newRow("3 GB announced") << int(UnboundedAnswerServer::Answer::HugeAnnounced)
                                        << false << "the answer is larger than 8 MiB";
        // Each byte arrives within 20 s, so the answer is never long idle; the 60 s total limit is
        // what ends it.
        QTest::newRow("one byte every 20 s")
            << int(UnboundedAnswerServer::Answer::Dripping) << false << "not finished within 60 s";
    }

    void unboundedAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, pdf);
        QFETCH(QString, message);
        FakeClock &clock = m_station->clock();
        UnboundedAnswerServer server{UnboundedAnswerServer::Answer(answer)};
        // Peak memory is sampled before the answer arrives, so the rise it causes can be bounded
        // below.
        const std::optional<qint64> peakBefore = peakMemoryBytes();

        ApiRequest request = getRequest(server.url());
        if (pdf)
            request.maxBodyBytes = answer_limits::pdfBytes();
        auto pending = attempt(request);
        if (UnboundedAnswerServer::Answer(answer) == UnboundedAnswerServer::Answer::Dripping) {
            QTRY_VERIFY(server.answering());
            // The drips come at 20 s and 40 s. A further 20 s less 1 ms reaches 59.999 s with the
            // task still pending, and the final 1 ms reaches 60 s.
            for (int drop = 0; drop < 2; ++drop) {
                clock.advance(20s);
                server.drip();
            }
            clock.advance(20s - 1ms);
            QCoreApplication::processEvents();
            QVERIFY(!pending.isReady());
            clock.advance(1ms);
        }

        // The size rows need no clock movement, so this waits on real events only.
        QTRY_VERIFY(pending.isReady());
        const Outcome outcome = QCoro::waitFor(std::move(pending));
        QVERIFY(!outcome.response);
        QVERIFY2(outcome.error.endsWith(message), qPrintable(outcome.error));
        QVERIFY(outcome.error.startsWith("GET " + server.url().toString()));
        // Rows whose message speaks of size must set only tooLarge; the dripping row must set only
        // timedOut.
        const bool sizeLimit = message.contains("larger");
        QCOMPARE(outcome.tooLarge, sizeLimit);
        QCOMPARE(outcome.timedOut, !sizeLimit);
        const std::optional<qint64> peakAfter = peakMemoryBytes();
        if (peakBefore && peakAfter) {
            // Memory may rise by less than twice the limit plus 32 MiB. That is 48 MiB for the 8
            // MiB list limit and 160 MiB for the 64 MiB PDF limit.
            const qint64 limit =
                pdf ? answer_limits::defaultPdfBytes : answer_limits::defaultListBytes;
            QVERIFY2(*peakAfter - *peakBefore < 2 * limit + 32 * answer_limits::mebibyte,
                     qPrintable(QString::number(*peakAfter - *peakBefore)));
        }
    }

    // The limits are configuration keys; a larger answer's typed error says it is too large.
    void configuredSizeLimits_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("intoFile"); // the body written into a file as it arrives
        // Limits are inclusive: under MAX_LIST_BYTES=1024, a 1024-byte body is accepted and a
        // 1025-byte body is refused.
        QTest::newRow("list within") << "MAX_LIST_BYTES=1024" << false << 1024 << true << false;
        QTest::newRow("list over") << "MAX_LIST_BYTES=1024" << false << 1025 << false << false;
        QTest::newRow("PDF over") << "MAX_PDF_BYTES=2048" << true << 2049 << false << false;
        // With both keys set, a 2048-byte PDF passes although it is over the list limit, so a PDF
        // request is held to its own key only.
        QTest::newRow("PDF limit is not the list's")
            << "MAX_LIST_BYTES=1024\nMAX_PDF_BYTES=2048" << true << 2048 << true << false;
        QTest::newRow("PDF within, into a file")
            << "MAX_PDF_BYTES=2048" << true << 2048 << true << true;
        QTest::newRow("PDF over, into a file")
            << "MAX_PDF_BYTES=2048" << true << 2049 << false << true;
    }

    void configuredSizeLimits()
    {
        QFETCH(QString, configuration);
        QFETCH(bool, pdf);
        QFETCH(int, bodyBytes);
        QFETCH(bool, accepted);
        QFETCH(bool, intoFile);
        m_store->items.insert("personal_token", m_simulator->issueToken());
        // BASE_URL is given again alongside the limit keys, so the station still points at the
        // simulator.
        m_station->configure(
            QString("BASE_URL=" + m_simulator->baseUrl().toString() + u'\n' + configuration));
        Fault padded;
        padded.status = 200;
        // The simulator answers 200 with a body of spaces exactly bodyBytes long.
        padded.body = QByteArray(bodyBytes, ' ');
        m_simulator->injectFault(SimulatedRoute::Latest, padded);

        ApiRequest request = getRequest(latestServices(m_simulator->baseUrl()));
        if (pdf)
            request.maxBodyBytes = answer_limits::pdfBytes();
        QTemporaryFile file;
        QVERIFY(file.open());
        // Only with intoFile does the client get the file; otherwise the body stays in the
        // response.
        if (intoFile)
            request.bodyFile = &file;
        const Outcome outcome = sendAndWait(request);
        QCOMPARE(outcome.response.has_value(), accepted);
        QCOMPARE(outcome.tooLarge, !accepted);
        if (accepted && intoFile) {
            // The file is flushed before its size is read, so writes still buffered are counted.
            QVERIFY(file.flush());
            QCOMPARE(file.size(), qint64(bodyBytes));
        }
        if (accepted)
            QCOMPARE(outcome.response->body.size(), intoFile ? 0 : bodyBytes);
        else
            QVERIFY2(outcome.error.endsWith(pdf ? "larger than 2 KiB" : "larger than 1 KiB"),
                     qPrintable(outcome.error));
    }
};

QTEST_MAIN(HttpClientLimitsTest)
#include "http_client_limits_test.moc"
