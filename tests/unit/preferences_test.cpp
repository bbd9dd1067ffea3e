/*
 * Exercises the typed Preferences store over two backends: SettingsPreferences, which keeps an INI
 * file, and FakePreferences, an in-memory map that records every write and remove and can fail
 * writes. Tests either write through one store and reopen the file with a new plugin and store, or
 * write the file by hand to mimic earlier or newer programs. In the file each value carries a type
 * tag such as text: or int:, yet untagged values are still read. QCoro::waitFor and awaitOutcome
 * run each coroutine to its end; awaitOutcome also exposes whether it failed and its error.
 */
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"
#include "settings_preferences.h"

#include "await_outcome.h"
#include "fake_plugins.h"
#include "file_mode.h"
#include "stored_value.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class PreferencesTest final : public QObject
{
    Q_OBJECT

private slots:
    void typedValuesSurviveARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.ini");
        {
            SettingsPreferences plugin(path);
            Preferences store(plugin);
            QCoro::waitFor(store.setString("printer_margin_top_key", "5"));
            // A text that resembles QSettings' own @-type marker and comma-separated list syntax
            // must still come back as one unchanged text.
            QCoro::waitFor(store.setString("tricky", "@bool:true, a,b"));
            QCoro::waitFor(store.setInt("report_type_index", 1));
            QCoro::waitFor(store.setBool("is_authenticated", true));
            QCoro::waitFor(store.setStringList("user_info_list", {"c-1", "ユーザー"}));
        }
        SettingsPreferences plugin(path);
        Preferences store(plugin);
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "printer_margin_top_key")),
                 QStringLiteral("5"));
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "tricky")),
                 QStringLiteral("@bool:true, a,b"));
        QCOMPARE(QCoro::waitFor(storedValue<qint64>(store, "report_type_index")), 1);
        QCOMPARE(QCoro::waitFor(storedValue<bool>(store, "is_authenticated")), true);
        QCOMPARE(QCoro::waitFor(storedValue<QStringList>(store, "user_info_list")),
                 (QStringList{"c-1", "ユーザー"}));
        // A key never written reads as nullopt, not as an empty text.
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "absent")), std::nullopt);
    }

    // A list of texts of any length reads back as it was written, after the file is reopened.
    void listsOfAnyLengthSurviveARestart_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << QStringList{};
        QTest::newRow("one entry") << QStringList{"R-1"};
        // An entry starting with text:, the tag the file puts before texts, must not lose that
        // prefix.
        QTest::newRow("one entry that looks like a tag") << QStringList{"text:R-1"};
        // An entry holding a comma and a space must stay one entry.
        QTest::newRow("two entries") << QStringList{"R-1", "R, 2"};
    }
    void listsOfAnyLengthSurviveARestart()
    {
        QFETCH(QStringList, list);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.ini");
        {
            SettingsPreferences plugin(path);
            Preferences store(plugin);
            QCoro::waitFor(store.setStringList("recent_report_ids", list));
        }
        // Read from a copy: the process keeps what it parsed of a file, a restart reads the disk.
        const QString copy = dir.filePath("restarted.ini");
        QVERIFY(QFile::copy(path, copy));
        SettingsPreferences plugin(copy);
        Preferences store(plugin);
        // Compared with an optional list, so the empty row must read back as an empty list that is
        // present, not as nullopt.
        QCOMPARE(QCoro::waitFor(storedValue<QStringList>(store, "recent_report_ids")),
                 std::optional<QStringList>(list));
    }

    // Lists as earlier versions wrote them: several entries as the file's own list, a single
    // entry as a plain value.
    void listsWrittenByEarlierVersionsAreRead_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("list");
        // Untagged values: a single value reads as a one-entry list, and a comma-separated value,
        // which QSettings parses as its own list, reads as several entries.
        QTest::newRow("one entry") << QByteArray("recent_report_ids=R-1") << QStringList{"R-1"};
        QTest::newRow("two entries")
            << QByteArray("recent_report_ids=R-1, R-2") << QStringList{"R-1", "R-2"};
    }
    void listsWrittenByEarlierVersionsAreRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, list);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.ini");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The tagged delay beside it shows that tagged and untagged entries in the same group
            // both read, with the tag removed.
            file.write("[preferences]\n" + line + "\ndelay_key=text:4\n");
        }
        SettingsPreferences plugin(path);
        Preferences store(plugin);
        QCOMPARE(QCoro::waitFor(storedValue<QStringList>(store, "recent_report_ids")),
                 std::optional<QStringList>(list));
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "delay_key")), QStringLiteral("4"));
    }

    // The settings hold the station's choices and its user's ids: for that user only, also when
    // an earlier version left the file readable by everyone, and after every save replaced it.
    void fileIsForItsUserOnly_data()
    {
        QTest::addColumn<bool>("leftByAnEarlierVersion");
        QTest::newRow("new file") << false;
        QTest::newRow("file readable by everyone") << true;
    }

    void fileIsForItsUserOnly()
    {
        QFETCH(bool, leftByAnEarlierVersion);
        QTemporaryDir dir;
        const QString path = dir.filePath("TARV/preferences.conf");
        // The earlier-version case creates the file first and widens its mode before the store
        // opens it.
        if (leftByAnEarlierVersion) {
            QVERIFY(QDir().mkpath(dir.filePath("TARV")));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[preferences]\ndelay_key=text:4\n");
            file.close();
            QVERIFY(makeWorldReadable(path));
        }
        SettingsPreferences plugin(path);
        Preferences store(plugin);
        // Checked right after construction and before any write, so opening the store already
        // narrows the mode.
        QCOMPARE(fileModeText(path), QStringLiteral("0600"));
        QCoro::waitFor(store.setString("user_info_list", "c-1"));
        QCoro::waitFor(store.setString("delay_key", "5"));
        QCOMPARE(fileModeText(path), QStringLiteral("0600"));
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "delay_key")), QStringLiteral("5"));
    }

    // A value of another type (a hand-edited or damaged file) reads as none, so the caller's
    // default holds, and is removed, so that it is reported once.
    void valueOfAnotherTypeIsDroppedOnce_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("readAs");
        QTest::newRow("text read as a bool") << QVariant("yes") << "bool";
        QTest::newRow("bool read as a text") << QVariant(true) << "text";
        QTest::newRow("text read as a number") << QVariant("12") << "int";
        QTest::newRow("text read as a list") << QVariant("c-1") << "list";
        QTest::newRow("list read as a text") << QVariant(QStringList{"a", "b"}) << "text";
    }
    void valueOfAnotherTypeIsDroppedOnce()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, readAs);
        FakePreferences plugin;
        // The second key shows that the drop touches only the mismatched key.
        plugin.stored.insert("key", stored);
        plugin.stored.insert("other", "kept");
        Preferences store(plugin);
        // Returns whether reading key gave a value, choosing the read type from the row; any other
        // row reads a list.
        const auto read = [&] {
            if (readAs == "bool")
                return awaitOutcome(storedValue<bool>(store, "key")).value->has_value();
            if (readAs == "text")
                return awaitOutcome(storedValue<QString>(store, "key")).value->has_value();
            if (readAs == "int")
                return awaitOutcome(storedValue<qint64>(store, "key")).value->has_value();
            return awaitOutcome(storedValue<QStringList>(store, "key")).value->has_value();
        };
        // The first read finds the wrong type, answers none and removes the key, which the fake
        // records as exactly one remove.
        QVERIFY(!read());
        QVERIFY(!plugin.stored.contains("key"));
        QCOMPARE(plugin.operations, QStringList{"remove key"});
        // A second read finds nothing, so no second remove is recorded and the count stays 1.
        QVERIFY(!read());
        QCOMPARE(plugin.operations.size(), 1);
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "other")), QStringLiteral("kept"));
    }

    // A row of the settings table reads as its type: what is stored, else its default; a value
    // of another type counts as nothing stored.
    void settingsReadAsTheirTypeOrTheirDefault_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<std::optional<qint64>>("reportType");
        QTest::addColumn<bool>("authenticated");
        QTest::newRow("nothing stored") << QVariant() << "10" << std::optional<qint64>() << false;
        QTest::newRow("values stored") << QVariant(1) << "3" << std::optional<qint64>(1) << true;
        QTest::newRow("values of another type")
            << QVariant("x") << "10" << std::optional<qint64>() << false;
    }
    void settingsReadAsTheirTypeOrTheirDefault()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, delay);
        QFETCH(std::optional<qint64>, reportType);
        QFETCH(bool, authenticated);
        namespace settings = station_settings;
        FakePreferences plugin;
        // The stored column picks one of three cases: invalid stores nothing, an int stores all
        // three settings with their own types, and a text stores each with a wrong type.
        if (stored.isValid()) {
            const bool sameTypes = stored.typeId() == QMetaType::Int;
            // In the wrong-type case the delay is the number 7 and the flag the text true, so all
            // three read as defaults: delay 10, no report type, not authenticated.
            plugin.stored.insert(settings::delay.key, sameTypes ? QVariant("3") : QVariant(7));
            plugin.stored.insert(settings::reportTypeIndex.key, stored);
            plugin.stored.insert(settings::isAuthenticated.key,
                                 sameTypes ? QVariant(true) : QVariant("true"));
        }
        Preferences store(plugin);
        // With nothing stored, the delay reads its default 10 and authenticated reads false, while
        // the report type index has no default and reads nullopt.
        QCOMPARE(*awaitOutcome(store.read(settings::delay)).value, std::optional<QString>(delay));
        QCOMPARE(*awaitOutcome(store.read(settings::reportTypeIndex)).value, reportType);
        QCOMPARE(*awaitOutcome(store.read(settings::isAuthenticated)).value,
                 std::optional<bool>(authenticated));

        // save writes under the setting's key, so reading that key directly as a number gives 0.
        awaitOutcome(store.save(settings::reportTypeIndex, qint64{0}));
        QCOMPARE(*awaitOutcome(storedValue<qint64>(store, settings::reportTypeIndex.key)).value,
                 std::optional<qint64>(0));
    }

    // A number the file says is one but cannot be read as one is a text: dropped like the rest.
    void aDamagedNumberInTheFileReadsAsNone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.ini");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The report type is tagged int but its text 1x is not a number; the delay entry is
            // valid.
            file.write("[preferences]\nreport_type_index=int:1x\ndelay_key=text:4\n");
        }
        SettingsPreferences plugin(path);
        Preferences store(plugin);
        QCOMPARE(QCoro::waitFor(storedValue<qint64>(store, "report_type_index")), std::nullopt);
        // The damaged entry does not affect the valid one beside it.
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "delay_key")), QStringLiteral("4"));
        // A fresh plugin on the same file finds no entry even when reading it as text, so the
        // first read removed it from the file.
        SettingsPreferences reopened(path);
        Preferences again(reopened);
        QCOMPARE(QCoro::waitFor(storedValue<QString>(again, "report_type_index")), std::nullopt);
    }

    void writesAreSeenAtOnceAndPersistedInOrder()
    {
        FakePreferences plugin;
        Preferences store(plugin);
        // The three tasks are kept but not awaited before the reads, which already see the removal
        // and the last write.
        auto first = store.setString("a", "1");
        auto second = store.remove("a");
        auto third = store.setBool("b", true);
        QCOMPARE(QCoro::waitFor(storedValue<bool>(store, "b")), true);
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "a")), std::nullopt);
        // The fake received the operations in the order they were called.
        QCOMPARE(plugin.operations, (QStringList{"write a", "remove a", "write b"}));
    }

    void reloadAndClear()
    {
        FakePreferences plugin;
        Preferences store(plugin);
        QCoro::waitFor(store.setString("a", "1"));
        // Written straight into the fake, past the store, so the store does not see it until
        // reload.
        plugin.stored.insert("outside", QStringLiteral("written elsewhere"));
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "outside")), std::nullopt);
        QCoro::waitFor(store.reload());
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "outside")),
                 QStringLiteral("written elsewhere"));

        // clear empties both what the store holds and the backend's map.
        QCoro::waitFor(store.clear());
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "a")), std::nullopt);
        QVERIFY(plugin.stored.isEmpty());
    }

    // A settings file of the first layout is read and stamped with its version; one a newer
    // program wrote keeps its version and the entries this version does not own, through writes
    // and a logout's clear, and still takes the station's own (a sign-in must not fail on it).
    void aSettingsFileOfAnyVersionIsReadAndOnlyItsOwnChanged_data()
    {
        QTest::addColumn<int>("writtenBy");
        // 0 appends nothing, leaving the fixture without a version; the other row stamps one above
        // this program's schema version.
        QTest::newRow("layout 1, written before versions were kept") << 0;
        QTest::newRow("newer layout, older program") << SettingsPreferences::schemaVersion + 1;
    }

    void aSettingsFileOfAnyVersionIsReadAndOnlyItsOwnChanged()
    {
        QFETCH(int, writtenBy);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        // The fixture is found through the TARV_SOURCE_DIR environment variable and copied, so the
        // test can change the copy.
        QVERIFY(QFile::copy(qEnvironmentVariable("TARV_SOURCE_DIR") +
                                QStringLiteral("/tests/fixtures/schema-1/settings.ini"),
                            path));
        // Gives the copy owner read and write access before the store opens it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const bool newer = writtenBy > SettingsPreferences::schemaVersion;
        if (writtenBy > 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // Appends an entry this program does not own, then the version under [General]; the
            // entry lands in the fixture's last group, which the check after clear reads as
            // preferences/newer_entry.
            file.write(QByteArrayLiteral("\nnewer_entry=text:its own\n[General]\nschema_version=") +
                       QByteArray::number(writtenBy) + '\n');
        }

        SettingsPreferences plugin(path);
        Preferences store(plugin);
        QCOMPARE(QCoro::waitFor(storedValue<QString>(store, "printer_margin_top_key")),
                 QStringLiteral("5"));
        QCOMPARE(QCoro::waitFor(storedValue<qint64>(store, "report_type_index")), 1);
        QCOMPARE(QCoro::waitFor(storedValue<QStringList>(store, "user_info_list")),
                 (QStringList{"c-1", "operator"}));
        // What the station asks at its start, to tell the operator.
        QCOMPARE(QCoro::waitFor(plugin.writtenByNewerProgram()),
                 newer ? std::optional<QString>(path) : std::nullopt);
        // A write succeeds on the newer file too.
        QVERIFY(!awaitOutcome(store.setString("scale_value", "80")).failed());
        {
            QSettings written(path, QSettings::IniFormat);
            // A newer file keeps its own version; an older one is stamped with this program's
            // schema version on the write.
            QCOMPARE(written.value(SettingsPreferences::versionKey).toInt(),
                     newer ? writtenBy : SettingsPreferences::schemaVersion);
            QCOMPARE(written.value("preferences/printer_margin_top_key").toString(),
                     QStringLiteral("text:5"));
            QCOMPARE(written.value("preferences/scale_value").toString(),
                     QStringLiteral("text:80"));
        }
        // After clear the station's entries are gone; the foreign entry survives only in the newer
        // file and is removed from the layout 1 file.
        QVERIFY(!awaitOutcome(store.clear()).failed());
        QSettings cleared(path, QSettings::IniFormat);
        QCOMPARE(cleared.value("preferences/scale_value"), QVariant());
        QCOMPARE(cleared.value("preferences/newer_entry").toString(),
                 newer ? QStringLiteral("text:its own") : QString());
    }

    void failedWriteIsReportedToTheCaller()
    {
        FakePreferences plugin;
        plugin.failWrites = true;
        Preferences store(plugin);
        // The fake's write error text reaches the caller of setString unchanged.
        QCOMPARE(awaitOutcome(store.setString("a", "1")).error, QStringLiteral("disk full"));
    }
};

// No GUI objects are created, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(PreferencesTest)
#include "preferences_test.moc"
