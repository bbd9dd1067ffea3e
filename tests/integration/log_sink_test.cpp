// The local log with its real plug-ins: SQLite files in the application data folder (pointed at a
// temporary folder through XDG_DATA_HOME), and the log page showing them offscreen.

#include "app_folders_registration.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/logging/logger.h"
#include "file_mode.h"
#include "log_database_registration.h"
#include "sqlite_version.h"
#include "station_fixture.h"
#include "ui/platform/logging/log_record_delegate.h"
#include "ui/platform/logging/log_record_list_model.h"
#include "ui/platform/logging/log_viewer_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// Keeps the records in the order the sink returned them, so comparing the result against a list
// also checks that order, which these tests expect to be newest first.
QStringList messagesOf(const QList<LogRecord> &records)
{
    QStringList messages;
    for (const auto &record : records)
        messages << record.message;
    return messages;
}

// Reads the display text of column 0 for each row the view's model holds, so it gives what the
// page shows after its search and level filters, not everything in the sink.
QStringList shownMessages(const QListView *list)
{
    QStringList messages;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        messages << list->model()->index(row, 0).data().toString();
    return messages;
}

} // namespace

class LogSinkTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordsOutliveARestart();
    void searchAndLevelChoice_data();
    void searchAndLevelChoice();
    void clearIsFinalAcrossARestart();
    void keepsOnlyTheNewestRecords();
    void unusableDatabaseIsReportedOnceAndLeftAlone_data();
    void unusableDatabaseIsReportedOnceAndLeftAlone();
    void aLogOfTheFirstLayoutKeepsItsRecords();
    void pageShowsRecordsNewestFirst();
    void filesAreForTheirUserOnly_data();
    void filesAreForTheirUserOnly();

private:
    QList<LogRecord> records(LogSink &sink, LogQuery query = {});
    QString databasePath() const;

    // Set as XDG_DATA_HOME, so every database these tests open is created inside this folder and
    // removed with it.
    QTemporaryDir m_dataHome;
    // Optional so that it is built only in initTestCase, after the environment variable and the
    // application's names are set.
    std::optional<StationFixture> m_station;
};

// databasePath assumes the default sink's file is at <data
// home>/<organization>/<application>/logs.sqlite, so the two names set here must match that path.
void LogSinkTest::initTestCase()
{
    QVERIFY(m_dataHome.isValid());
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("tarv-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("log_sink_test"));

    // A fixed fake time, so the tests can compare stored record times exactly with clock().now().
    m_station.emplace(
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC)));
    m_station->registerPlugin(QStringLiteral("app_folders"), registerAppFoldersPlugin);
    m_station->registerPlugin(QStringLiteral("log_database"), registerLogDatabasePlugin);
}

void LogSinkTest::init()
{
    // Removes the database and SQLite's write-ahead log and shared-memory files, so no test sees
    // records left by an earlier one; a leftover -wal file alone could bring old rows back.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(databasePath() + QLatin1String(suffix));
}

QString LogSinkTest::databasePath() const
{
    return m_dataHome.filePath(QStringLiteral("tarv-tests/log_sink_test/logs.sqlite"));
}

QList<LogRecord> LogSinkTest::records(LogSink &sink, LogQuery query)
{
    // The sink's query is asynchronous; waitFor runs an event loop until it finishes. A default
    // LogQuery sets no text and no level, so it asks for every record.
    return QCoro::waitFor(sink.records(std::move(query)));
}

void LogSinkTest::recordsOutliveARestart()
{
    {
        // The inner scope destroys this sink before a second one opens the same file, so the reads
        // after the restart show what reached the file rather than what one object held.
        auto sink = std::make_shared<LogSink>();
        const Logger logger(sink);
        logger.info(QStringLiteral("Printing report 17"));
        // Only the first record is logged before this step, so it is two seconds older than the
        // other two.
        m_station->clock().advance(2s);
        // The token after the bearer scheme must not be stored; the sink is expected to keep the
        // message with "[Filtered]" in its place.
        logger.error(QStringLiteral("Print failed: Authorization: Bearer abc.def"));
        logger.info(QStringLiteral("Printing report 18"));

        const QList<LogRecord> stored = records(*sink);
        // The reverse of the logging order: the newest record comes first.
        QCOMPARE(messagesOf(stored),
                 (QStringList{QStringLiteral("Printing report 18"),
                              QStringLiteral("Print failed: Authorization: [Filtered]"),
                              QStringLiteral("Printing report 17")}));
        QCOMPARE(stored[1].level, LogLevel::Error);
        QCOMPARE(stored[2].level, LogLevel::Info);
        // The two later records were logged after the advance, so their time is the clock's
        // current time.
        QCOMPARE(stored[0].time, m_station->clock().now());
        QCOMPARE(stored[2].time, m_station->clock().now().addSecs(-2));
    }
    QVERIFY(QFile::exists(databasePath()));

    // Default options open the same file as the shared sink above, now closed.
    LogSink reopened;
    const QList<LogRecord> afterRestart = records(reopened);
    QCOMPARE(messagesOf(afterRestart).size(), 3);
    QCOMPARE(afterRestart[0].message, QStringLiteral("Printing report 18"));
    QCOMPARE(afterRestart[1].level, LogLevel::Error);
    QCOMPARE(afterRestart[2].time, m_station->clock().now().addSecs(-2));
}

void LogSinkTest::searchAndLevelChoice_data()
{
    QTest::addColumn<QString>("text");
    // -1 leaves query.level unset; any other value is a LogLevel stored as an int, since a data
    // row can hold it that way.
    QTest::addColumn<int>("level"); // -1: every level
    QTest::addColumn<QStringList>("expected");

    // With no text and no level, all four messages come back, newest first.
    QTest::newRow("everything") << "" << -1
                                << QStringList{"Print 50% done", "Printer TestPrinter offline",
                                               "Print_job 3 sent", "Getting PDF 3"};
    QTest::newRow("text ignores case")
        << "printer" << -1 << QStringList{"Printer TestPrinter offline"};
    QTest::newRow("errors only") << "" << int(LogLevel::Error)
                                 << QStringList{"Printer TestPrinter offline"};
    // "3" is in two info records; the error record is left out by the level, not by the text.
    QTest::newRow("text and level")
        << "3" << int(LogLevel::Info) << QStringList{"Print_job 3 sent", "Getting PDF 3"};
    // % and _ are SQL LIKE wildcards. A % read as a wildcard would match all four messages, so
    // this row expects only the one message that contains the character.
    QTest::newRow("percent is literal") << "%" << -1 << QStringList{"Print 50% done"};
    QTest::newRow("underscore is literal") << "t_j" << -1 << QStringList{"Print_job 3 sent"};
    QTest::newRow("nothing matches") << "scanner" << -1 << QStringList{};
}

void LogSinkTest::searchAndLevelChoice()
{
    QFETCH(QString, text);
    QFETCH(int, level);
    QFETCH(QStringList, expected);

    auto sink = std::make_shared<LogSink>();
    const Logger logger(sink);
    logger.info(QStringLiteral("Getting PDF 3"));
    logger.info(QStringLiteral("Print_job 3 sent"));
    logger.error(QStringLiteral("Printer TestPrinter offline"));
    logger.info(QStringLiteral("Print 50% done"));

    LogQuery query;
    query.text = text;
    if (level >= 0)
        query.level = LogLevel(level);
    QCOMPARE(messagesOf(records(*sink, query)), expected);
}

void LogSinkTest::clearIsFinalAcrossARestart()
{
    {
        auto sink = std::make_shared<LogSink>();
        // Each temporary Logger writes through the same shared sink.
        Logger(sink).error(QStringLiteral("Print failed"));
        Logger(sink).info(QStringLiteral("Printing report 1"));
        // Waits for the clear to finish before counting, so the count of zero is not a race.
        QCoro::waitFor(sink->clear());
        QCOMPARE(records(*sink).size(), 0);
    }
    LogSink reopened;
    // The clear also holds on disk, and the next check shows that the log still takes writes after
    // it.
    QCOMPARE(records(reopened).size(), 0);
    reopened.add(LogLevel::Info, QStringLiteral("after the clear"));
    QCOMPARE(messagesOf(records(reopened)), QStringList{QStringLiteral("after the clear")});
}

void LogSinkTest::keepsOnlyTheNewestRecords()
{
    const QString path = m_dataHome.filePath(QStringLiteral("bounded/logs.sqlite"));
    {
        // A limit of five records. Twelve are written, and all twelve are still listed before the
        // close, because trimming does not run on every write.
        LogSink sink(LogSinkOptions{path, 5});
        for (int i = 1; i <= 12; ++i)
            sink.add(LogLevel::Info, QString::number(i));
        QCOMPARE(records(sink).size(), 12); // trimmed now and then, not on every write
    }
    LogSink reopened(LogSinkOptions{path, 5});
    // After reopening with the same limit, only the five newest remain, listed from 12 down to 8.
    QCOMPARE(messagesOf(records(reopened)), (QStringList{"12", "11", "10", "9", "8"}));
}

void LogSinkTest::unusableDatabaseIsReportedOnceAndLeftAlone_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("existingContent"); // written to path first, when not empty
    QTest::addColumn<bool>("newer");

    // An empty file named "a-file", so "a-file/logs.sqlite" needs a folder where a file stands and
    // cannot be created.
    const QString blocker = m_dataHome.filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QTest::newRow("folder is a file")
        << blocker + QStringLiteral("/logs.sqlite") << QByteArray() << false;
    // 4096 bytes of 'x' with no SQLite header, so the file cannot be opened as a database.
    QTest::newRow("not a database")
        << m_dataHome.filePath(QStringLiteral("corrupt.sqlite")) << QByteArray(4096, 'x') << false;

    // A log a newer program wrote, with records of its own: left byte for byte as it is.
    const QString newer = m_dataHome.filePath(QStringLiteral("newer.sqlite"));
    QVERIFY(QFile::copy(qEnvironmentVariable("TARV_SOURCE_DIR") +
                            QStringLiteral("/tests/fixtures/schema-1/logs.sqlite"),
                        newer));
    // Owner read-write, so that setSqliteUserVersion can write to the copy.
    QFile::setPermissions(newer, QFile::ReadOwner | QFile::WriteOwner);
    // A user_version far above the value 1 that the first layout keeps.
    QVERIFY(setSqliteUserVersion(newer, 99));
    QFile written(newer);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The bytes are read after the version change, so the test later checks the file the sink was
    // given, byte for byte.
    QTest::newRow("written by a newer version") << newer << written.readAll() << true;
}

namespace {
// Atomic because Qt may call a message handler from any thread that logs.
std::atomic<int> localLogWarnings = 0;
QtMessageHandler previousHandler = nullptr;

// Counts only warnings in the tarv.local_log category and passes every message on to the previous
// handler, so output still appears as usual.
void countLocalLogWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && QByteArray(context.category) == "tarv.local_log")
        ++localLogWarnings;
    previousHandler(type, context, text);
}
} // namespace

void LogSinkTest::unusableDatabaseIsReportedOnceAndLeftAlone()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, existingContent);
    QFETCH(bool, newer);
    // The "folder is a file" row has no content, so nothing is written for it; its path stays
    // unusable.
    if (!existingContent.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(existingContent);
    }

    localLogWarnings = 0;
    // Installed before the sink is built and removed only after it is destroyed, so a warning
    // given while opening or closing is also counted.
    previousHandler = qInstallMessageHandler(countLocalLogWarnings);
    {
        LogSink sink(LogSinkOptions{path, 100});
        // Three failed writes and a clear, yet exactly one warning is expected: the problem is
        // reported once, not once for each call.
        for (int i = 0; i < 3; ++i)
            sink.add(LogLevel::Error, QStringLiteral("Print failed"));
        // Nothing is stored or read from an unusable file.
        QCOMPARE(records(sink).size(), 0);
        QCoro::waitFor(sink.clear());
        // Only a newer program's file is one the station tells the operator of as such.
        QCOMPARE(QCoro::waitFor(sink.writtenByNewerProgram()),
                 newer ? std::optional<QString>(path) : std::nullopt);
    }
    qInstallMessageHandler(previousHandler);

    QCOMPARE(localLogWarnings, 1);
    // Neither the writes nor the clear may touch an existing file: its bytes must equal what was
    // there before.
    if (!existingContent.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), existingContent);
    }
}

void LogSinkTest::aLogOfTheFirstLayoutKeepsItsRecords()
{
    // init removes only files, and the folder may not exist yet when this test runs first, so it
    // is made before the copy.
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    QVERIFY(QFile::copy(qEnvironmentVariable("TARV_SOURCE_DIR") +
                            QStringLiteral("/tests/fixtures/schema-1/logs.sqlite"),
                        databasePath()));
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    {
        // The default sink opens the copied first-layout file; the new record is listed first,
        // before the fixture's two older records.
        auto sink = std::make_shared<LogSink>();
        Logger(sink).info(QStringLiteral("Getting PDF 3"));
        QStringList messages;
        for (const LogRecord &record : records(*sink))
            messages.append(record.message);
        QCOMPARE(messages, (QStringList{"Getting PDF 3", "Report R-2 not printed: printer offline",
                                        "Printing report R-1"}));
    }
    // After being opened and written to, the file still has user_version 1.
    QCOMPARE(sqliteUserVersion(databasePath()), 1);
}

void LogSinkTest::pageShowsRecordsNewestFirst()
{
    auto sink = std::make_shared<LogSink>();
    const Logger logger(sink);
    logger.info(QStringLiteral("Getting PDF 3"));
    logger.error(QStringLiteral("Print failed: printer TestPrinter is offline and the job was "
                                "cancelled after twenty seconds without an answer"));

    // Both records exist before the page is built, so the first rows come from the stored log, not
    // from live updates.
    LogViewerPage page(sink);
    page.resize(600, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.findChild<QLabel *>("logViewerPageTitle")->text(), QStringLiteral("My Logs"));
    QCOMPARE(page.findChild<QLabel *>("logViewerTitle")->text(), QStringLiteral("Logs"));

    auto *list = page.findChild<QListView *>("logViewerList");
    QVERIFY(list);
    // QTRY because the page fills its list asynchronously.
    QTRY_COMPARE(list->model()->rowCount(), 2);
    // The error was logged second, so newest first puts it in row 0.
    QVERIFY(shownMessages(list)[0].startsWith(QStringLiteral("Print failed")));
    // Each record's time beside its level.
    for (const auto &[row, level] : {std::pair{0, "error"}, std::pair{1, "info"}}) {
        const QModelIndex index = list->model()->index(row, 0);
        // The subtitle uses local time, so the expected text converts the stored time the same way
        // before it is compared.
        const QString time = index.data(LogRecordListModel::TimeRole)
                                 .toDateTime()
                                 .toLocalTime()
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(!time.isEmpty());
        QCOMPARE(index.data(LogRecordListModel::SubtitleRole).toString(),
                 time + QStringLiteral("  ·  Level.") + QLatin1String(level));
    }
    // The entries follow the page's width, also after it narrowed and widened again.
    for (const int width : {900, 400, 700}) {
        page.resize(width, 500);
        QTRY_COMPARE(list->visualRect(list->model()->index(0, 0)).width(),
                     list->viewport()->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
    }
    // The long message is shown on two lines, the second cut with an ellipsis.
    const QStringList lines = fitTextToLines(shownMessages(list)[0], list->font(), 200, 2);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].endsWith(QChar(0x2026)));

    // Records logged while the page is open show up on it.
    logger.info(QStringLiteral("Printing report 18"));
    // Logged while the page is open, the record appears at the top without reopening the page.
    QTRY_COMPARE(list->model()->rowCount(), 3);
    QCOMPARE(shownMessages(list)[0], QStringLiteral("Printing report 18"));

    auto *search = page.findChild<QLineEdit *>("logViewerSearchField");
    // Only "Printing report 18" contains "report"; the long error message and "Getting PDF 3" do
    // not.
    QTest::keyClicks(search, QStringLiteral("report"));
    QTRY_COMPARE(shownMessages(list), QStringList{QStringLiteral("Printing report 18")});
    auto *empty = page.findChild<QLabel *>("logViewerEmpty");
    QVERIFY(!empty->isVisible());
    // A search that finds nothing says so rather than leaving the page blank.
    QTest::keyClicks(search, QStringLiteral(" nothing like it"));
    QTRY_VERIFY(empty->isVisible());
    QCOMPARE(empty->text(), translate(QStringLiteral("log_page.no_match")));
    QVERIFY(!list->isVisible());
    search->clear();
    auto *level = page.findChild<QComboBox *>("logViewerLevelChoice");
    // Entries in the level choice are labelled like the subtitles, for example "Level.error".
    level->setCurrentIndex(level->findText(QStringLiteral("Level.error")));
    QTRY_VERIFY(shownMessages(list).size() == 1 &&
                shownMessages(list)[0].startsWith(QStringLiteral("Print failed")));

    QTest::mouseClick(page.findChild<QToolButton *>("logViewerClearButton"), Qt::LeftButton);
    // The clear button empties the sink itself, not just the view, as the records(*sink) check
    // after it shows.
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QCOMPARE(records(*sink).size(), 0);
    // With the level choice back at its first entry, the label must say that the log is empty, not
    // that nothing matches.
    level->setCurrentIndex(0);
    QTRY_COMPARE(empty->text(), translate(QStringLiteral("log_page.empty")));
    QVERIFY(empty->isVisible());

    bool backRequested = false;
    // The flag is checked right after the click, so the signal is expected during the click
    // itself.
    connect(&page, &LogViewerPage::backRequested, this, [&backRequested] { backRequested = true; });
    QTest::mouseClick(page.findChild<QToolButton *>("logViewerBackButton"), Qt::LeftButton);
    QVERIFY(backRequested);
}

// The log holds what the station did and for whom: its SQLite files are for its user only, also
// those an earlier version left readable by everyone.
void LogSinkTest::filesAreForTheirUserOnly_data()
{
    QTest::addColumn<bool>("leftByAnEarlierVersion");
    QTest::newRow("new database") << false;
    QTest::newRow("database readable by everyone") << true;
}

void LogSinkTest::filesAreForTheirUserOnly()
{
    QFETCH(bool, leftByAnEarlierVersion);
    const QString files[] = {databasePath(), databasePath() + QStringLiteral("-wal"),
                             databasePath() + QStringLiteral("-shm")};
    // Makes the files an earlier version may have left: a sink writes and closes, then every file
    // that exists is made readable by everyone.
    if (leftByAnEarlierVersion) {
        {
            LogSink sink;
            sink.add(LogLevel::Info, QStringLiteral("Printing report 17"));
            QCOMPARE(records(sink).size(), 1);
        }
        // The -wal and -shm files may be gone once the sink has closed, so only the files that
        // exist are changed.
        for (const QString &file : files)
            if (QFile::exists(file))
                QVERIFY(makeWorldReadable(file));
        QCOMPARE(fileModeText(databasePath()), QStringLiteral("0644"));
    }

    LogSink sink;
    sink.add(LogLevel::Error, QStringLiteral("Print failed"));
    QVERIFY(!records(sink).isEmpty());
    // While the new sink is open, all three files must exist, and each must be readable and
    // writable only by its owner.
    for (const QString &file : files) {
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(fileModeText(file), QStringLiteral("0600"));
    }
}

QTEST_MAIN(LogSinkTest)
#include "log_sink_test.moc"
