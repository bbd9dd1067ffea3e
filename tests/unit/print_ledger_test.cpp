// The station's durable promises: what the state file keeps across a stop, what a logout
// forgets, how far back the first fetch of a run reaches, and what happens when the file
// cannot be had.
#include "core/features/home/data/print_ledger.h"
#include "core/features/home/data/recent_ids_migration.h"
#include "core/features/home/data/state_file_schema.h"
#include "core/platform/preferences/station_settings.h"
#include "core/platform/storage/sqlite_schema.h"

#include "core/platform/clock/fake_clock.h"

#include "await_outcome.h"
#include "fake_plugins.h"
#include "sqlite_version.h"
#include "station_fixture.h"
#include "unwritable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<StoredFileProblem>)

namespace {

const QString company = QStringLiteral("acme");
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

// A state file of the program's first layout, with a watermark, two unsettled reports (one with
// its job, one handed over without an answer) and two settled ids.
QString schemaFixture(int version)
{
    return qEnvironmentVariable("TARV_SOURCE_DIR") +
           QStringLiteral("/tests/fixtures/schema-%1/").arg(version) + PrintLedger::fileName;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the file holds, read by a connection of its own while the ledger still has it open: the
// unsettled ids in the order they were taken on (with their job ids), then the settled ids.
QStringList committedRows(const QString &path)
{
    QStringList rows;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "reader");
        file.setDatabaseName(path);
        if (!file.open())
            return {QStringLiteral("unreadable")};
        QSqlQuery query(file);
        query.exec(QStringLiteral("SELECT id, job_id FROM unsettled ORDER BY seq"));
        while (query.next())
            rows.append(query.value(0).toString() + u'/' + query.value(1).toString());
        query.exec(QStringLiteral("SELECT id FROM settled ORDER BY seq"));
        while (query.next())
            rows.append(QStringLiteral("settled ") + query.value(0).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

QCoro::Task<void> awaitWritten(PrintLedger *ledger, bool *written, bool *ended)
{
    *written = co_await ledger->allWritten([] { return true; });
    *ended = true;
}

bool writtenNow(PrintLedger &ledger)
{
    return awaitOutcome(ledger.allWritten([] { return true; })).value.value_or(false);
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
            ledger.recordFetched(company, nine, {report("A"), report("B")}, nine.addSecs(600));
            ledger.recordJob(QStringLiteral("A"), PrintJob{QStringLiteral("ipp://p/q"), 17});
            ledger.scheduleRetry(QStringLiteral("B"), 1, nine.addSecs(660));
            // An answer that leaves the watermark where it is takes on nothing twice.
            ledger.recordFetched(company, std::nullopt, {report("A")}, nine);
        }
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY(!(QFile::permissions(path) & others));

        PrintLedger reopened(path);
        awaitOutcome(reopened.open());
        QCOMPARE(reopened.watermark(company), std::optional<QDateTime>(nine));
        QCOMPARE(reopened.watermark(QStringLiteral("other")), std::nullopt);
        const QList<UnsettledReport> pending = reopened.unsettled(company);
        QCOMPARE(idsOf(pending), (QStringList{"A", "B"}));
        QCOMPARE(pending.at(0).report, report("A"));
        QCOMPARE(pending.at(0).dueAt, nine.addSecs(600));
        QCOMPARE(pending.at(0).job->id, 17);
        QCOMPARE(pending.at(1).failedTries, 1);
        QCOMPARE(pending.at(1).dueAt, nine.addSecs(660));
        QVERIFY(!pending.at(1).job);

        reopened.settle(QStringLiteral("A"), true, nine.addSecs(700), nine.addSecs(-3600));
        QCOMPARE(idsOf(reopened.unsettled(company)), QStringList{"B"});
        QVERIFY(reopened.isKnown(QStringLiteral("A")));

        // An operator's logout forgets the watermark and what is unsettled, never what settled.
        reopened.forgetCompany(company);
        QCOMPARE(reopened.watermark(company), std::nullopt);
        QVERIFY(reopened.unsettled(company).isEmpty());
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
        ledger.recordFetched(company, nine, {report("unsettled"), report(quoted)}, nine);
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
        ledger.recordFetched(company, nine, {report("A")}, nine);
        QCOMPARE(idsOf(ledger.unsettled(company)), QStringList{"A"});
    }

    // Every file the station may meet at its start: one of an older layout is brought up to
    // date with nothing lost; one of a newer layout is left byte for byte as it is and nothing
    // is taken from it; a damaged one is moved aside, never deleted, for a fresh one.
    void aStateFileOfAnyVersionIsOpenedWithoutLoss_data()
    {
        QTest::addColumn<int>("writtenBy");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<std::optional<StoredFileProblem>>("problem");
        for (int version = 1; version <= stateFileSchema().current(); ++version)
            QTest::addRow("layout %d, current program", version)
                << version << false << std::optional<StoredFileProblem>();
        QTest::newRow("newer layout, older program")
            << stateFileSchema().current() + 1 << false
            << std::optional<StoredFileProblem>(StoredFileProblem::newer);
        QTest::newRow("damaged") << 1 << true
                                 << std::optional<StoredFileProblem>(StoredFileProblem::movedAside);
    }

    void aStateFileOfAnyVersionIsOpenedWithoutLoss()
    {
        QFETCH(int, writtenBy);
        QFETCH(bool, damaged);
        QFETCH(std::optional<StoredFileProblem>, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(PrintLedger::fileName);
        const int fixtureVersion = std::min(writtenBy, stateFileSchema().current());
        QVERIFY(QFile::copy(schemaFixture(fixtureVersion), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (writtenBy > fixtureVersion)
            QVERIFY(setSqliteUserVersion(path, writtenBy));
        if (damaged) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(100, 'x')); // the header is gone
        }
        const QByteArray before = contentsOf(path);

        {
            PrintLedger ledger(path);
            awaitOutcome(ledger.open());
            std::optional<StoredFileProblem> found;
            if (const auto notice = ledger.takeOpeningProblem())
                found = notice->problem;
            QCOMPARE(found, problem);
            QCOMPARE(ledger.isWritten(), problem != StoredFileProblem::newer);
            if (!problem) {
                QCOMPARE(ledger.watermark(company), std::optional<QDateTime>(nine));
                const QList<UnsettledReport> pending = ledger.unsettled(company);
                QCOMPARE(idsOf(pending), (QStringList{"R-1", "R-2"}));
                QCOMPARE(pending.at(0).report, report("R-1"));
                QCOMPARE(pending.at(0).job->id, 17);
                QCOMPARE(pending.at(1).failedTries, 1);
                QCOMPARE(pending.at(1).submittingTo, std::optional<QString>("ipp://p/q"));
                QCOMPARE(ledger.knownAmong({"S-1", "S-2", "S-3"}), (QSet<QString>{"S-1", "S-2"}));
            } else {
                // Nothing is taken from a file the program cannot read as it is meant.
                QVERIFY(ledger.unsettled(company).isEmpty());
                QVERIFY(!ledger.isKnown(QStringLiteral("S-1")));
            }
            // Taken on from now: in a fresh file, or in memory beside a newer one.
            ledger.recordFetched(company, nine, {report("N-1")}, nine);
        }

        const QStringList aside =
            QDir(dir.path())
                .entryList({QStringLiteral("station_state.damaged-*.sqlite")}, QDir::Files);
        if (problem == StoredFileProblem::newer) {
            QCOMPARE(contentsOf(path), before);
        } else {
            QCOMPARE(sqliteUserVersion(path), stateFileSchema().current());
            PrintLedger reopened(path);
            awaitOutcome(reopened.open());
            QVERIFY(!reopened.takeOpeningProblem());
            QVERIFY(reopened.isKnown(QStringLiteral("N-1")));
        }
        QCOMPARE(aside.size(), damaged ? 1 : 0);
        if (damaged)
            QCOMPARE(contentsOf(dir.filePath(aside.first())), before);
    }

    // A damaged file found with the write-ahead log of a run that stopped before merging it:
    // moved aside as it was found, byte for byte, with its journal files, none merged into it.
    void aDamagedFileIsKeptAsItWasFoundWithItsJournal()
    {
        QTemporaryDir dir;
        const QString running = dir.filePath(QStringLiteral("running.sqlite"));
        const QString path = dir.filePath(PrintLedger::fileName);
        int damagedPage = 0;
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
            file.setDatabaseName(running);
            QVERIFY(file.open());
            QSqlQuery query(file);
            for (const char *statement :
                 {"PRAGMA journal_mode=WAL", "CREATE TABLE kept (id TEXT)",
                  "CREATE TABLE later (id TEXT)", "INSERT INTO kept VALUES ('A')",
                  "PRAGMA wal_checkpoint(TRUNCATE)", "PRAGMA wal_autocheckpoint=0",
                  "INSERT INTO later VALUES ('B')"})
                QVERIFY2(query.exec(QString::fromLatin1(statement)), statement);
            QVERIFY(query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                              "'kept'")) &&
                    query.next());
            damagedPage = query.value(0).toInt();
            // The files as a stop would leave them, while the log still holds the last change.
            for (const char *suffix : {"", "-wal", "-shm"})
                QVERIFY(QFile::copy(running + QLatin1String(suffix), path + QLatin1String(suffix)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(qint64(damagedPage - 1) * 4096);
            file.write(QByteArray(64, '\xff')); // the page's header is gone
        }
        QMap<QString, QByteArray> found;
        for (const char *suffix : {"", "-wal", "-shm"})
            found.insert(QLatin1String(suffix), contentsOf(path + QLatin1String(suffix)));

        PrintLedger ledger(path);
        awaitOutcome(ledger.open());
        const auto notice = ledger.takeOpeningProblem();
        QVERIFY(notice && notice->problem == StoredFileProblem::movedAside);
        for (auto kept = found.cbegin(); kept != found.cend(); ++kept)
            QVERIFY2(contentsOf(notice->detail + kept.key()) == kept.value(),
                     qPrintable(QStringLiteral("not as found: ") + notice->detail + kept.key()));
        QVERIFY(ledger.isDurable());
    }

    // At the station's stop, what was handed to the writer reaches the file before the file is
    // let go; what comes after is kept in memory only.
    void theStopWritesWhatWaits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.sqlite"));
        PrintLedger ledger(path);
        awaitOutcome(ledger.open());
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            const QString id = QString::number(i);
            ledger.recordFetched(company, nine, {report(id)}, nine);
            expected.append(id + u'/');
        }
        QVERIFY(ledger.finishWrites(5s));
        ledger.recordFetched(company, nine, {report("after")}, nine);
        QCOMPARE(committedRows(path), expected);
        QVERIFY(ledger.isKnown(QStringLiteral("after")));
    }

    // Ids an earlier version listed in the settings file: those of its last two hours become known
    // to the state file and are not admitted again, the damaged and the old are dropped, and the
    // entry leaves the settings once the file has them; never while the file cannot keep them.
    void theIdsAnEarlierVersionListedMoveIntoTheStateFile()
    {
        StationFixture station;
        station.configure(QStringLiteral("BASE_URL=http://127.0.0.1:9\n"));
        auto preferences = std::make_shared<FakePreferences>();
        station.provide<PreferencesPlugin>(preferences);
        const QDateTime now = station.clock().now();
        const auto listed = [&](int minutesAgo, const QString &id) -> QString {
            return now.addSecs(-60 * minutesAgo).toUTC().toString(Qt::ISODateWithMs) + u' ' + id;
        };
        const QString key = station_settings::recentReportIds.key;
        const QStringList entries{listed(5, QStringLiteral("recent")),
                                  listed(119, QStringLiteral("with space")),
                                  listed(121, QStringLiteral("too old")), QStringLiteral("garbage"),
                                  QStringLiteral("2024-13-45T99:00:00.000Z bad-time")};
        preferences->stored.insert(key, entries);

        auto memoryOnly = std::make_shared<PrintLedger>(QStringLiteral("/proc/none/state.sqlite"));
        awaitOutcome(memoryOnly->open());
        awaitOutcome(migrateRecentReportIds(memoryOnly));
        QCOMPARE(preferences->stored.value(key).toStringList(), entries);

        QTemporaryDir dir;
        auto ledger = std::make_shared<PrintLedger>(dir.filePath(QStringLiteral("state.sqlite")));
        awaitOutcome(ledger->open());
        awaitOutcome(migrateRecentReportIds(ledger));
        QCOMPARE(ledger->knownIds(), (QStringList{"recent", "with space"}));
        QTRY_VERIFY(!preferences->stored.contains(key));
        QCOMPARE(committedRows(dir.filePath(QStringLiteral("state.sqlite"))),
                 (QStringList{"settled recent", "settled with space"}));
    }

    // The writer commits the changes in the order they were made, and allWritten resolves only
    // once the file holds every change made before it: another connection reads them all then.
    // What the ledger answers from memory is what the file gives a later start.
    void allWrittenResolvesOnceEveryChangeIsCommittedInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.sqlite"));
        PrintLedger ledger(path);
        awaitOutcome(ledger.open());
        QStringList expected;
        QStringList settled;
        const int count = 60;
        const int lastSettled = 57;
        for (int i = 0; i < count; ++i) {
            const QString id = QString::number(i);
            // Each later change is lost or refused if it reaches the file before the earlier.
            ledger.recordFetched(company, nine.addSecs(i), {report(id)}, nine);
            ledger.recordSubmitting(id, QStringLiteral("ipp://p/q"));
            ledger.recordJob(id, PrintJob{QStringLiteral("ipp://p/q"), i + 1});
            if (i % 3 == 0) {
                // Those settled more than ten seconds before the last are forgotten.
                ledger.settle(id, true, nine.addSecs(i), nine.addSecs(i - 10));
                if (i >= lastSettled - 10)
                    settled.append(QStringLiteral("settled ") + id);
            } else {
                expected.append(id + u'/' + QString::number(i + 1));
            }
        }
        QVERIFY(writtenNow(ledger));
        QVERIFY(ledger.isWritten());
        QCOMPARE(committedRows(path), expected + settled);
        QCOMPARE(ledger.watermark(company), std::optional<QDateTime>(nine.addSecs(count - 1)));

        PrintLedger reopened(path);
        awaitOutcome(reopened.open());
        QCOMPARE(reopened.knownIds(), ledger.knownIds());
        QCOMPARE(idsOf(reopened.unsettled(company)), idsOf(ledger.unsettled(company)));
        QCOMPARE(reopened.unsettled(company).constLast().job->id, count);
    }

    // A change the file does not take (the disk turned read-only) holds back those made after
    // it: none is acted on until all are on disk, and then each is written once, in order.
    void aChangeTheFileDoesNotTakeHoldsBackTheRestInOrder()
    {
        auto clock = std::make_shared<FakeClock>();
        setClock(clock);
        const auto realClock = qScopeGuard([] { setClock(std::make_shared<RealClock>()); });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.sqlite"));
        PrintLedger ledger(path);
        QStringList told;
        ledger.watchWrites([&](const QString &error) { told.append(error); });
        awaitOutcome(ledger.open());
        ledger.recordFetched(company, nine, {report("A")}, nine);
        QVERIFY(writtenNow(ledger));

        UnwritableFiles unwritable({dir.path(), path, path + QStringLiteral("-wal")});
        if (!unwritable.made())
            QSKIP("the state file cannot be made unwritable here (needs a privileged user)");
        ledger.recordFetched(company, nine, {report("B")}, nine);
        ledger.settle(QStringLiteral("A"), true, nine, nine.addSecs(-3600));
        bool written = false;
        bool ended = false;
        (void)awaitWritten(&ledger, &written, &ended);
        QTRY_COMPARE(told.size(), 1);
        QVERIFY(!told.first().isEmpty());
        QVERIFY(!ledger.isWritten());
        // Read at once from memory while the file lags behind.
        QCOMPARE(idsOf(ledger.unsettled(company)), QStringList{"B"});
        clock->advance(PrintLedger::writeRetryInterval);
        QTest::qWait(50);
        QVERIFY(!ended);

        ledger.recordJob(QStringLiteral("B"), PrintJob{QStringLiteral("ipp://p/q"), 7});
        unwritable.restore();
        clock->advance(PrintLedger::writeRetryInterval);
        QTRY_VERIFY(ended);
        QVERIFY(written);
        QCOMPARE(told, (QStringList{told.first(), QString()}));
        QCOMPARE(committedRows(path), (QStringList{"B/7", "settled A"}));
    }

    // The first layout kept the promises by account ("<company>/<user>"): brought up to date,
    // each company has them all, from the earliest watermark of its accounts.
    void theFirstLayoutsAccountsBecomeTheirCompany()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(PrintLedger::fileName);
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
            file.setDatabaseName(path);
            QVERIFY(file.open());
            QSqlQuery query(file);
            for (const QString &statement : stateFileSchema().steps.first())
                QVERIFY(query.exec(statement));
            for (const char *statement :
                 {"PRAGMA user_version = 1",
                  "INSERT INTO watermark VALUES ('acme/day', '2024-05-01T09:00:00.000Z'), "
                  "('acme/night', '2024-05-01T08:00:00.000Z'), "
                  "('other/day', '2024-05-01T09:30:00.000Z')",
                  "INSERT INTO unsettled (id, account, report, due_at) VALUES "
                  "('D-1', 'acme/day', '{}', '2024-05-01T09:00:00.000Z'), "
                  "('N-1', 'acme/night', '{}', '2024-05-01T09:00:00.000Z')"})
                QVERIFY2(query.exec(QString::fromLatin1(statement)), statement);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));

        PrintLedger ledger(path);
        awaitOutcome(ledger.open());
        QCOMPARE(ledger.takeMigratedFrom(), std::optional<int>(1));
        QCOMPARE(ledger.watermark(company), std::optional<QDateTime>(nine.addSecs(-3600)));
        QCOMPARE(ledger.watermark(QStringLiteral("other")),
                 std::optional<QDateTime>(nine.addSecs(1800)));
        QVERIFY(ledger.isKnown(QStringLiteral("D-1")));
        QVERIFY(ledger.isKnown(QStringLiteral("N-1")));
        ledger.forgetCompany(company);
        QVERIFY(!ledger.isKnown(QStringLiteral("D-1")));
        QVERIFY(!ledger.isKnown(QStringLiteral("N-1")));
    }
};

QTEST_GUILESS_MAIN(PrintLedgerTest)
#include "print_ledger_test.moc"
