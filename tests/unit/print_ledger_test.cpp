// The station's durable promises: what the state file keeps across a stop, what a logout
// forgets, how far back the first fetch of a run reaches, and what happens when the file
// cannot be had.
#include "features/home/application/fetch_window.h"
#include "features/home/data/print_ledger.h"

#include "await_outcome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

const QString account = QStringLiteral("acme/operator");
const QDateTime nine(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

Report report(const QString &id)
{
    return Report(QStringLiteral("https://service.test/pdf/") + id, std::nullopt, std::nullopt, 60,
                  QStringLiteral("A. Driver"), QStringLiteral("12-34"), id);
}

QStringList idsOf(const QList<UnsettledReport> &entries)
{
    QStringList ids;
    for (const UnsettledReport &entry : entries)
        ids.append(*entry.report.id());
    return ids;
}

} // namespace

class PrintLedgerTest final : public QObject
{
    Q_OBJECT

private slots:
    void whatWasTakenOnOutlivesTheProcessUntilSettled()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.sqlite"));
        {
            PrintLedger ledger(path);
            awaitOutcome(ledger.open());
            QVERIFY(ledger.isDurable());
            ledger.recordFetched(account, nine, {report("A"), report("B")}, nine.addSecs(600));
            ledger.recordJob(QStringLiteral("A"), PrintJob{QStringLiteral("ipp://p/q"), 17});
            ledger.scheduleRetry(QStringLiteral("B"), 1, nine.addSecs(660));
            // An older answer never moves the watermark back.
            ledger.recordFetched(account, nine.addSecs(-60), {report("A")}, nine);
        }
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY(!(QFile::permissions(path) & others));

        PrintLedger reopened(path);
        awaitOutcome(reopened.open());
        QCOMPARE(reopened.watermark(account), std::optional<QDateTime>(nine));
        QCOMPARE(reopened.watermark(QStringLiteral("other/user")), std::nullopt);
        const QList<UnsettledReport> pending = reopened.unsettled(account);
        QCOMPARE(idsOf(pending), (QStringList{"A", "B"}));
        QCOMPARE(pending.at(0).report, report("A"));
        QCOMPARE(pending.at(0).dueAt, nine.addSecs(600));
        QCOMPARE(pending.at(0).job->id, 17);
        QCOMPARE(pending.at(1).failedTries, 1);
        QCOMPARE(pending.at(1).dueAt, nine.addSecs(660));
        QVERIFY(!pending.at(1).job);

        reopened.settle(QStringLiteral("A"), true, nine.addSecs(700), nine.addSecs(-3600));
        QCOMPARE(idsOf(reopened.unsettled(account)), QStringList{"B"});
        QVERIFY(reopened.isKnown(QStringLiteral("A")));

        // An operator's logout forgets the watermark and what is unsettled, never what settled.
        reopened.forgetAccount(account);
        QCOMPARE(reopened.watermark(account), std::nullopt);
        QVERIFY(reopened.unsettled(account).isEmpty());
        QVERIFY(reopened.isKnown(QStringLiteral("A")));
        QVERIFY(!reopened.isKnown(QStringLiteral("B")));
    }

    void settledIdsAreForgottenOnlyPastTheirSpan()
    {
        QTemporaryDir dir;
        PrintLedger ledger(dir.filePath(QStringLiteral("state.sqlite")));
        awaitOutcome(ledger.open());
        ledger.settle(QStringLiteral("old"), true, nine, nine.addSecs(-3600));
        ledger.settle(QStringLiteral("young"), true, nine.addSecs(3600), nine.addSecs(-3600));
        ledger.settle(QStringLiteral("new"), false, nine.addSecs(7200), nine.addSecs(1800));
        QStringList known = ledger.knownIds();
        known.sort();
        QCOMPARE(known, (QStringList{"new", "young"}));
    }

    // One answer is asked about as a whole: over several statements, with ids that look like SQL
    // taken as plain text.
    void theIdsOfAnAnswerThatWereTakenOnAreFoundTogether()
    {
        QTemporaryDir dir;
        PrintLedger ledger(dir.filePath(QStringLiteral("state.sqlite")));
        awaitOutcome(ledger.open());
        const QString quoted = QStringLiteral("x') OR 1=1 --");
        ledger.recordFetched(account, nine, {report("unsettled"), report(quoted)}, nine);
        ledger.settle(QStringLiteral("settled"), true, nine, nine.addSecs(-3600));
        QStringList asked;
        for (qsizetype i = 0; i < 2 * PrintLedger::idsPerLookup; ++i)
            asked.append(QStringLiteral("new-%1").arg(i));
        asked.insert(1, QStringLiteral("unsettled"));
        asked.append({QStringLiteral("settled"), quoted, QStringLiteral("x"), QString()});

        QCOMPARE(ledger.knownAmong(asked),
                 (QSet<QString>{QStringLiteral("unsettled"), QStringLiteral("settled"), quoted}));
        QVERIFY(ledger.knownAmong({}).isEmpty());
        QVERIFY(ledger.isKnown(quoted));
        QVERIFY(!ledger.isKnown(QStringLiteral("x")));
    }

    void aStateFileThatCannotBeHadKeepsThePromisesInMemoryAndSaysSo()
    {
        PrintLedger ledger(QStringLiteral("/proc/no-such-folder/state.sqlite"));
        awaitOutcome(ledger.open());
        QVERIFY(!ledger.isDurable());
        QVERIFY(ledger.lastError().contains(QStringLiteral("cannot be opened")));
        ledger.recordFetched(account, nine, {report("A")}, nine);
        QCOMPARE(idsOf(ledger.unsettled(account)), QStringList{"A"});
    }

    void theFirstFetchOfARunCatchesUpWithinItsLimit_data()
    {
        QTest::addColumn<QDateTime>("watermark");
        QTest::addColumn<std::optional<QDateTime>>("lastSuccess");
        QTest::addColumn<bool>("missed");
        const QDateTime reference = nine;
        QTest::newRow("off for an hour: from the watermark")
            << reference.addSecs(-3600) << std::optional<QDateTime>(reference.addSecs(-3600))
            << false;
        QTest::newRow("off just under the limit")
            << reference.addSecs(-24 * 3600 + 60)
            << std::optional<QDateTime>(reference.addSecs(-24 * 3600 + 60)) << false;
        QTest::newRow("off for three days: from the limit, the rest missed")
            << reference.addDays(-3) << std::optional<QDateTime>(reference.addSecs(-24 * 3600 - 60))
            << true;
        QTest::newRow("a watermark ahead of the clock: the usual window")
            << reference.addSecs(3600) << std::optional<QDateTime>() << false;
    }

    void theFirstFetchOfARunCatchesUpWithinItsLimit()
    {
        QFETCH(QDateTime, watermark);
        QFETCH(std::optional<QDateTime>, lastSuccess);
        QFETCH(bool, missed);
        const CatchUp catchUp = catchUpFrom(watermark, nine, 24h);
        QCOMPARE(catchUp.lastSuccess, lastSuccess);
        QCOMPARE(catchUp.missed.has_value(), missed);
        if (missed) {
            QCOMPARE(catchUp.missed->first, watermark.addSecs(60));
            QCOMPARE(catchUp.missed->second, nine.addSecs(-24 * 3600));
        }
        // The fetch then starts at the later of the watermark's next window and the limit.
        if (lastSuccess)
            QVERIFY(windowStart(nine, lastSuccess) >= nine.addSecs(-24 * 3600));
    }
};

QTEST_GUILESS_MAIN(PrintLedgerTest)
#include "print_ledger_test.moc"
