// What a restart keeps of the reports already admitted: the ids of the last two hours, in a real
// settings file, so that the first poll after the restart does not print them again.
#include "core/features/home/data/admitted_ids_memory.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"
#include "settings_preferences.h"

#include "station_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class AdmittedIdsMemoryTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<StationFixture> m_station;

    FakeClock &clock() const { return m_station->clock(); }

    // A new process: a new store object over the same file, and a memory that has not restored.
    void restart()
    {
        Preferences::resetInstance();
        m_station->provide<PreferencesPlugin>(
            std::make_shared<SettingsPreferences>(m_dir.filePath("preferences.ini")));
    }

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath("preferences.ini"));
        m_station = std::make_unique<StationFixture>();
        restart();
    }
    void cleanup() { m_station.reset(); }

    void theIdsOfTheLastTwoHoursOutliveARestart()
    {
        {
            AdmittedIdsMemory memory;
            QCOMPARE(QCoro::waitFor(memory.restore()), QStringList());
            memory.remember({"old-1", "old 2"}, clock().now());
            clock().advance(90min);
            memory.remember({"recent"}, clock().now());
            clock().advance(40min); // "old-1" and "old 2" are now 130 minutes old
            memory.remember({"last", "with space"}, clock().now());
            QTest::qWait(20); // the write is not waited for
        }
        restart();
        AdmittedIdsMemory memory;
        QCOMPARE(QCoro::waitFor(memory.restore()), (QStringList{"recent", "last", "with space"}));
        QCOMPARE(QCoro::waitFor(memory.restore()), QStringList()); // once per run
    }

    void damagedAndOldEntriesAreDroppedAndTheRestKept()
    {
        const QString now = clock().now().toUTC().toString(Qt::ISODateWithMs);
        const QString yesterday = clock().now().addDays(-1).toUTC().toString(Qt::ISODateWithMs);
        QCoro::waitFor(Preferences::instance().setStringList(
            station_settings::recentReportIds.key,
            {"garbage", QStringLiteral(" no-time"), now + QStringLiteral(" kept"),
             QStringLiteral("2024-13-45T99:00:00.000Z bad-time"),
             yesterday + QStringLiteral(" too-old")}));
        restart();
        AdmittedIdsMemory memory;
        QCOMPARE(QCoro::waitFor(memory.restore()), QStringList{"kept"});
    }

    void theListIsBounded()
    {
        AdmittedIdsMemory memory;
        QCoro::waitFor(memory.restore());
        QStringList ids;
        for (int index = 0; index < AdmittedIdsMemory::mostKept + 5; ++index)
            ids.append(QString::number(index));
        memory.remember(ids, clock().now());
        QCOMPARE(memory.entries().size(), AdmittedIdsMemory::mostKept);
        QVERIFY(memory.entries().last().endsWith(QStringLiteral(" ") + ids.last()));
    }
};

QTEST_MAIN(AdmittedIdsMemoryTest)
#include "admitted_ids_memory_test.moc"
