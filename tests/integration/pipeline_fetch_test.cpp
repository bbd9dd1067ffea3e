// Fetching against the service simulator over real HTTP, on virtual time: the window each
// request asks for, that only an answer that arrived moves it, the operator's delay as typed,
// and the lost sign-in.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "simulator_requests.h"
#include "station_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// A fetch under way, and what it ended with.
struct Fetch
{
    // Shared, so the copy held by keep and the copy returned by startFetch fill and read the same
    // slot. The slot stays empty until the fetch ends.
    std::shared_ptr<std::optional<Outcome<QList<Report>>>> outcome =
        std::make_shared<std::optional<Outcome<QList<Report>>>>();
    bool ended() const { return outcome->has_value(); }
    // Call this only after ended() and only on an outcome that holds a value. A report without an
    // id is listed as an empty string.
    QStringList ids() const
    {
        QStringList ids;
        for (const Report &report : *(*outcome)->value)
            ids.append(report.id().value_or(QString()));
        return ids;
    }
};

// Awaits the fetch and stores either its list or the text of what it threw. The Fetch is taken by
// value, so the shared slot lives as long as the coroutine does.
QCoro::Task<void> keep(QCoro::Task<QList<Report>> task, Fetch fetch)
{
    Outcome<QList<Report>> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = exceptionText(std::current_exception());
    }
    *fetch.outcome = std::move(outcome);
}

} // namespace

class PipelineFetchTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<ServiceSimulator> m_simulator;

    Ref &ref() { return m_station->ref(); }
    FakeClock &clock() { return m_station->clock(); }

    Fetch startFetch()
    {
        Fetch fetch;
        (void)keep(ref().read(homePageServiceProvider)->engine()->fetch(), fetch);
        return fetch;
    }

    // The query strings of the Latest requests, in the order the simulator recorded them; the
    // tests read the window start from the last one.
    QList<QByteArray> latestQueries() const
    {
        QList<QByteArray> queries;
        for (const RecordedRequest &request : m_simulator->requests())
            if (request.route == SimulatedRoute::Latest)
                queries.append(request.query);
        return queries;
    }

    // The report ended 5 s before the current virtual time, so it falls inside the window of the
    // next request.
    void completeService(const QString &id)
    {
        SimulatedReport report;
        report.id = id;
        report.end = clock().now().addSecs(-5);
        m_simulator->addReport(report);
    }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>(
            std::make_shared<FakeClock>(QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
        m_simulator = std::make_unique<ServiceSimulator>();
        QVERIFY(m_simulator->listen());
        serveOnVirtualTime(*m_simulator);
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), m_simulator->issueToken());
        m_station->provide<CredentialStorePlugin>(credentials);
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        m_station->configure(QStringLiteral("BASE_URL=") + m_simulator->baseUrl().toString() +
                             QStringLiteral("\nDO_PRINTING=false\n"));
        m_station->keepStationFilesIn();
        // A delay of 0 lets each fetch end without waiting on the clock; the delay test sets its
        // own values.
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
    }

    void cleanup()
    {
        clock().advance(1h); // every wait under way ends before its cells go
        QTest::qWait(50);
        m_station.reset();
        m_simulator.reset();
    }

    // Trace: the first fetch runs at 10:00 and asks from 09:58:30. The fetches at 10:01 and 10:02
    // fail, so the one at 10:03 still asks from 09:59:30. It receives F-1, which ended at
    // 10:00:55.
    void onlyAnAnswerThatArrivedMovesTheWindow()
    {
        // The first request reaches 90 s back from its start.
        Fetch first = startFetch();
        QTRY_VERIFY(first.ended());
        QCOMPARE(latestQueries().last(), QByteArray("datetime=2024-05-01T09:58:30.000"));
        QCOMPARE(ref().read(lastSuccessTimeProvider),
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(9, 58, 30))));

        // A minute later the window starts 60 s after the last answered one.
        clock().advance(60s);
        completeService(QStringLiteral("F-1"));
        Fault failure;
        failure.status = 500;
        m_simulator->injectFault(SimulatedRoute::Latest, failure);
        Fetch failed = startFetch();
        QTRY_VERIFY(failed.ended());
        QCOMPARE(latestQueries().last(), QByteArray("datetime=2024-05-01T09:59:30.000"));
        // The 500 does not fail the fetch; it ends with an empty list.
        QVERIFY(failed.ids().isEmpty());

        // An answer that is no list of reports is no answer either.
        clock().advance(60s);
        Fault garbage;
        garbage.status = 200;
        garbage.body = QByteArray("{\"id\": \"7\", \"duration\": 1}");
        garbage.contentType = "application/json";
        m_simulator->injectFault(SimulatedRoute::Latest, garbage);
        Fetch unreadable = startFetch();
        QTRY_VERIFY(unreadable.ended());
        QVERIFY(unreadable.ids().isEmpty());

        // So the next request asks for the failed windows again and gets their report.
        clock().advance(60s);
        Fetch next = startFetch();
        QTRY_VERIFY(next.ended());
        // Same start as the failed request at 10:01, because the success time is still 09:58:30.
        QCOMPARE(latestQueries().last(), QByteArray("datetime=2024-05-01T09:59:30.000"));
        QCOMPARE(next.ids(), QStringList{"F-1"});
        // 10:03 minus 90 s gives 10:01:30.
        QCOMPARE(ref().read(lastSuccessTimeProvider),
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(10, 1, 30))));
    }

    // The typed text is read as minutes: "2" gives 120 s and "2.5" gives 150 s. A negative number
    // means no wait and no error. Unusable text falls back to the saved value ("1" gives 60 s,
    // "0.5" gives 30 s), and when that is unusable too, to 600 s. Each fallback logs an error.
    void theDelayIsReadAsTypedWhenItIsNeeded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("waitSeconds");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("minutes") << "2"
                                 << "10" << 120 << false;
        QTest::newRow("fraction") << "2.5"
                                  << "10" << 150 << false;
        QTest::newRow("negative") << "-1"
                                  << "10" << 0 << false;
        QTest::newRow("letters: the saved value") << "abc"
                                                  << "1" << 60 << true;
        QTest::newRow("empty: the saved value") << ""
                                                << "0.5" << 30 << true;
        QTest::newRow("nothing usable: the default") << "x"
                                                     << "y" << 600 << true;
    }
    void theDelayIsReadAsTypedWhenItIsNeeded()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(int, waitSeconds);
        QFETCH(bool, recorded);
        // A per-row id keeps each row's report distinct from earlier rows.
        const QString id = QStringLiteral("D-") + QString::fromLatin1(QTest::currentDataTag());
        completeService(id);
        // Reset before starting, so only the text typed during the request decides the wait.
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().set(savedDelayProvider, saved);
        Fetch fetch = startFetch();
        // Typed while the request is under way: counts for this fetch.
        ref().read(delayControllerProvider)->setText(typed);
        // Waits until the answer has arrived, or the fetch has already ended, so any delay has
        // begun counting on the fake clock.
        QTRY_VERIFY(ref().read(lastSuccessTimeProvider).has_value() || fetch.ended());
        if (waitSeconds > 0) {
            QVERIFY(!fetch.ended());
            // One millisecond short of the wait, the fetch is still pending; the last millisecond
            // ends it, which pins the wait to exactly waitSeconds.
            clock().advance(std::chrono::seconds(waitSeconds) - 1ms);
            QVERIFY(!fetch.ended());
            clock().advance(1ms);
        }
        QVERIFY(fetch.ended());
        QCOMPARE(fetch.ids(), QStringList{id}); // the batch is never dropped
        QCOMPARE(ref().read(reportListProvider).constLast().id(), std::optional(id));
        const QStringList errors = m_station->loggedMessages(QStringLiteral("error"));
        // An error is logged only when the typed text could not be used, and it quotes that text.
        QCOMPARE(!errors.isEmpty(), recorded);
        if (recorded)
            QVERIFY2(errors.first().contains(QStringLiteral("\"") + typed + QStringLiteral("\"")),
                     qPrintable(errors.first()));
    }

    void aLostSignInIsPassedUpAtOnce()
    {
        // A delay of 5 minutes would hold an ordinary fetch, yet this one ends without the clock
        // moving.
        ref().read(delayControllerProvider)->setText(QStringLiteral("5"));
        m_simulator->revokeAllTokens();
        Fetch fetch = startFetch();
        QTRY_VERIFY(fetch.ended());
        // Unlike a 500, a 401 fails the fetch itself, and its text names the status.
        QVERIFY((*fetch.outcome)->failed());
        QVERIFY((*fetch.outcome)->error->contains(QStringLiteral("401")));
        QVERIFY(!ref().read(lastSuccessTimeProvider));
    }

    // The console says how a poll went, not whom it was about: the status, the number of
    // reports and their ids, never a driver or a car.
    void aPollsConsoleLineNamesNoPerson()
    {
        // This report carries a driver and a car, which must not appear in any console line.
        SimulatedReport named;
        named.id = QStringLiteral("C-1");
        named.driverName = QStringLiteral("山田 太郎");
        named.carNumber = QStringLiteral("品川 300 あ 12-34");
        named.end = clock().now().addSecs(-5);
        m_simulator->addReport(named);
        completeService(QStringLiteral("C-2"));
        // Static, because the handler must be a captureless lambda to convert to QtMessageHandler.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &line) { lines.append(line); });
        Fetch fetch = startFetch();
        // The previous handler is restored before any check runs, since a failing check returns
        // from the test early.
        const bool ended = QTest::qWaitFor([&fetch] { return fetch.ended(); });
        qInstallMessageHandler(previous);
        QVERIFY(ended);
        QCOMPARE(fetch.ids(), (QStringList{"C-1", "C-2"}));
        // The console line gives the status, the count and the ids, and nothing more.
        QVERIFY2(lines.contains(QStringLiteral("200! 2 reports: C-1, C-2")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        for (const QString &line : std::as_const(lines))
            QVERIFY2(!line.contains(named.driverName) && !line.contains(named.carNumber),
                     qPrintable(line));
    }
};

QTEST_MAIN(PipelineFetchTest)
#include "pipeline_fetch_test.moc"
