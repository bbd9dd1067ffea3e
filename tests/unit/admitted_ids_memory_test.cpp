// What a restart keeps of the reports already admitted: the ids of the last two hours, in a real
// settings file, so that the first poll after the restart does not print them again.
#include "features/home/data/admitted_ids_memory.h"
#include "platform/clock/fake_clock.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/preferences/preferences.h"
#include "settings_preferences.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

class AdmittedIdsMemoryTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<FakeClock> m_clock;

    // A new process: a new store object over the same file, and a memory that has not restored.
    void restart()
    {
        PluginRegistry::instance().clear();
        PluginRegistry::instance().provide<PreferencesPlugin>(
            std::make_shared<SettingsPreferences>(m_dir.filePath("preferences.ini")));
        Preferences::resetInstance();
    }

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath("preferences.ini"));
        m_clock = std::make_shared<FakeClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
        setClock(m_clock);
        restart();
    }
    void cleanup()
    {
        PluginRegistry::instance().clear();
        Preferences::resetInstance();
        setClock(std::make_shared<RealClock>());
    }

    void theIdsOfTheLastTwoHoursOutliveARestart()
    {
        {
            AdmittedIdsMemory memory;
            QCOMPARE(QCoro::waitFor(memory.restore()), QStringList());
            memory.remember({"old-1", "old 2"}, m_clock->now());
            m_clock->advance(90min);
            memory.remember({"recent"}, m_clock->now());
            m_clock->advance(40min); // "old-1" and "old 2" are now 130 minutes old
            memory.remember({"last", "with space"}, m_clock->now());
            QTest::qWait(20); // the write is not waited for
        }
        restart();
        AdmittedIdsMemory memory;
        QCOMPARE(QCoro::waitFor(memory.restore()), (QStringList{"recent", "last", "with space"}));
        QCOMPARE(QCoro::waitFor(memory.restore()), QStringList()); // once per run
    }

    void damagedAndOldEntriesAreDroppedAndTheRestKept()
    {
        const QString now = m_clock->now().toUTC().toString(Qt::ISODateWithMs);
        const QString yesterday = m_clock->now().addDays(-1).toUTC().toString(Qt::ISODateWithMs);
        QCoro::waitFor(Preferences::instance().setStringList(
            AdmittedIdsMemory::preferenceKey,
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
        memory.remember(ids, m_clock->now());
        QCOMPARE(memory.entries().size(), AdmittedIdsMemory::mostKept);
        QVERIFY(memory.entries().last().endsWith(QStringLiteral(" ") + ids.last()));
    }
};

QTEST_MAIN(AdmittedIdsMemoryTest)
#include "admitted_ids_memory_test.moc"
