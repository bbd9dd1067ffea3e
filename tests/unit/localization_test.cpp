/*
 * Tests localization. Localization loads one JSON file of texts per locale and looks keys up by
 * dotted path. locale_choice maps any requested locale onto one of the two supported ones. The
 * language-switch cells keep their flags in preferences. init registers a new fake preferences
 * plugin before each test, so what a test stores can be read from m_preferences. Texts written
 * once in initTestCase serve most tests; packagedFilesHaveEveryKey sets no folder and checks the
 * files packaged with the program.
 */
#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/l10n/locale_choice.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/preferences/preferences.h"

#include "await_outcome.h"
#include "fake_plugins.h"
#include "stored_value.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every key the station looks up; both packaged files must have a text for each.
const QStringList stationKeys{"auth.confirm.log_out_title",
                              "auth.login.button",
                              "auth.user.id",
                              "error.details_title",
                              "error.no_internet",
                              "error.no_internet_try_again",
                              "error.occurred",
                              "error.required",
                              "error.view_details",
                              "error.wrong_credentials",
                              "general.bottom",
                              "general.car_number",
                              "general.close",
                              "general.company_id",
                              "general.confirm",
                              "general.copied",
                              "general.copy",
                              "general.delay",
                              "general.delay_short",
                              "general.driver_name",
                              "general.duration",
                              "general.end",
                              "general.hour",
                              "general.invalid_message",
                              "general.invalid_message_delay",
                              "general.invalid_scale",
                              "general.language_english",
                              "general.language_japanese",
                              "general.left",
                              "general.loading",
                              "general.logout_confirm_message",
                              "general.minute",
                              "general.no",
                              "general.password",
                              "general.print",
                              "general.printed",
                              "general.printer",
                              "general.report.horizontal",
                              "general.report.type",
                              "general.report.vertical",
                              "general.right",
                              "general.save",
                              "general.scale",
                              "general.select_printer",
                              "general.settings.button",
                              "general.start",
                              "general.toast_reset",
                              "general.toast_saved",
                              "general.top",
                              "general.undo",
                              "general.user_id",
                              "general.yes",
                              "home.fetch_failing",
                              "logger"};

// Built to hit edge cases: a top-level key with a dot beside the same path nested, a number where
// a text might be, and a text with two placeholders.
const char *japaneseFile = R"({
  "logger": "ログ",
  "a.b": "top-level name with a dot",
  "a": {"b": "nested a.b"},
  "general": {"loading": "読み込み中", "count": 3, "report": {"type": "種類"}},
  "auth": {"user": {"id": "ユーザー: {}"}},
  "two": "{} から {} まで"
})";
// It lacks "two" and "a.b", so a switch to English can show that keys from the Japanese file are
// not carried over.
const char *englishFile = R"({
  "logger": "Logs",
  "general": {"loading": "Loading", "report": {"type": "Type"}},
  "auth": {"user": {"id": "User: {}"}}
})";

void writeFile(const QString &path, const QByteArray &content)
{
    // The file is closed when it leaves scope, so its content is on disk before the caller loads
    // it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Collects the dotted path of every value that is not an object. Numbers and arrays count as
// leaves. Example: {"general":{"report":{"type":"x"}}} gives "general.report.type".
QStringList leafKeys(const QJsonObject &object, const QString &prefix = {})
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        // The prefix is empty only at the top, so top-level keys get no leading dot.
        keys += it->isObject() ? leafKeys(it->toObject(), key) : QStringList{key};
    }
    return keys;
}

} // namespace

class LocalizationTest final : public QObject
{
    Q_OBJECT

private:
    // Kept for the whole test case, so the files written in initTestCase stay until the last test
    // has run.
    QTemporaryDir m_folder;
    // A handle on the registered fake, so tests can read what was stored and which operations ran.
    std::shared_ptr<FakePreferences> m_preferences;

    void freshPreferences(QVariantMap stored = {})
    {
        m_preferences = std::make_shared<FakePreferences>();
        m_preferences->stored = std::move(stored);
        PluginRegistry::instance().provide<PreferencesPlugin>(m_preferences);
        // The instance is reset after the new plugin is provided, so the instance made next works
        // over this fake and not over one from an earlier test.
        Preferences::resetInstance();
    }

    std::unique_ptr<Localization> japaneseFacility()
    {
        auto facility = std::make_unique<Localization>();
        facility->setTranslationFolder(m_folder.path());
        // The locale is loaded before returning, so callers get a facility that already answers in
        // Japanese.
        QCoro::waitFor(facility->setLocale("ja_JP"));
        return facility;
    }

private slots:
    void initTestCase()
    {
        writeFile(m_folder.filePath("ja-JP.json"), japaneseFile);
        writeFile(m_folder.filePath("en-US.json"), englishFile);
    }

    void init() { freshPreferences(); }

    void lookup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("top-level") << "logger"
                                   << "ログ";
        QTest::newRow("nested") << "general.loading"
                                << "読み込み中";
        QTest::newRow("deeper") << "general.report.type"
                                << "種類";
        // The whole key is looked up as a top-level name before it is split into a path, so the
        // flat "a.b" hides the nested one.
        QTest::newRow("whole name wins over the path") << "a.b"
                                                       << "top-level name with a dot";
        // A lookup that finds no text returns the key itself, for a missing key, an object, a
        // number, a path that runs past a text, or an empty key.
        QTest::newRow("missing nested") << "general.nothing"
                                        << "general.nothing";
        QTest::newRow("missing top-level") << "nothing"
                                           << "nothing";
        QTest::newRow("an object is no text") << "general"
                                              << "general";
        QTest::newRow("a number is no text") << "general.count"
                                             << "general.count";
        QTest::newRow("past a text") << "general.loading.more"
                                     << "general.loading.more";
        QTest::newRow("empty key") << ""
                                   << "";
    }

    void lookup()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        const auto facility = japaneseFacility();
        QCOMPARE(facility->translate(key), text);
        // The second call has to return the same text, whether it is a hit or a fallback.
        QCOMPARE(facility->translate(key), text); // the second lookup comes from the cache
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        // Each {} takes the next argument in order. Text put in by an argument is not searched
        // again, so "{}" given as an argument stays literal.
        QTest::newRow("one") << "auth.user.id" << QStringList{"u-7"} << "ユーザー: u-7";
        QTest::newRow("in order") << "two" << QStringList{"1", "2"} << "1 から 2 まで";
        QTest::newRow("argument holding braces")
            << "two" << QStringList{"{}", "x"} << "{} から x まで";
        // With too few arguments the remaining {} stay as written; with too many, the extra ones
        // are dropped.
        QTest::newRow("too few") << "two" << QStringList{"1"} << "1 から {} まで";
        QTest::newRow("too many") << "auth.user.id" << QStringList{"a", "b"} << "ユーザー: a";
        // A missing key is returned as it is, with no arguments inserted.
        QTest::newRow("missing key") << "nothing" << QStringList{"a"} << "nothing";
    }

    void placeholders()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        QCOMPARE(japaneseFacility()->translate(key, arguments), text);
    }

    void supportedLocaleForARequest_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Japanese") << "ja_JP"
                                  << "ja_JP";
        // Only Japanese and US English are supported. Any English request becomes en_US, and
        // anything else, even the C locale or an empty request, becomes ja_JP.
        QTest::newRow("Japanese without country") << "ja"
                                                  << "ja_JP";
        QTest::newRow("English") << "en_US"
                                 << "en_US";
        QTest::newRow("English of Great Britain") << "en_GB"
                                                  << "en_US";
        // A hyphen in place of the underscore and an encoding suffix are both accepted.
        QTest::newRow("hyphenated, with encoding") << "en-GB.UTF-8"
                                                   << "en_US";
        QTest::newRow("French") << "fr_FR"
                                << "ja_JP";
        QTest::newRow("Hebrew under its old code") << "iw_IL"
                                                   << "ja_JP";
        QTest::newRow("C locale") << "C"
                                  << "ja_JP";
        QTest::newRow("nothing") << ""
                                 << "ja_JP";
    }

    void supportedLocaleForARequest()
    {
        QFETCH(QString, requested);
        QFETCH(QString, chosen);
        QCOMPARE(locale_choice::chooseLocale(requested), chosen);
    }

    void oldCodesAreMapped()
    {
        // Obsolete language codes are mapped to the current ones, and language codes come back in
        // lower case.
        QCOMPARE(locale_choice::currentLanguageCode("iw"), QStringLiteral("he"));
        QCOMPARE(locale_choice::currentLanguageCode("JA"), QStringLiteral("ja"));
        QCOMPARE(locale_choice::currentCountryCode("bu"), QStringLiteral("MM"));
    }

    void startUpUsesTheRememberedLocale_data()
    {
        QTest::addColumn<QVariant>("remembered");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("loading");
        QTest::newRow("English") << QVariant("en_US") << "en_US"
                                 << "Loading";
        QTest::newRow("English of Great Britain") << QVariant("en_GB") << "en_US"
                                                  << "Loading";
        QTest::newRow("French") << QVariant("fr_FR") << "ja_JP"
                                << "読み込み中";
        QTest::newRow("Japanese") << QVariant("ja_JP") << "ja_JP"
                                  << "読み込み中";
    }

    void startUpUsesTheRememberedLocale()
    {
        QFETCH(QVariant, remembered);
        QFETCH(QString, locale);
        QFETCH(QString, loading);
        // The remembered locale is read under the key "locale" and passes through chooseLocale, so
        // en_GB starts in English and fr_FR in Japanese.
        freshPreferences({{"locale", remembered}});
        Localization facility;
        facility.setTranslationFolder(m_folder.path());
        QSignalSpy changed(&facility, &Localization::localeChanged);
        QCoro::waitFor(facility.initialize());
        QCOMPARE(facility.localeName(), locale);
        QCOMPARE(facility.translate("general.loading"), loading);
        // initialize also sets the default QLocale, so numbers and dates follow the chosen locale.
        QCOMPARE(QLocale().name(), locale); // numbers and dates follow
        // localeChanged is emitted exactly once during start-up.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!facility.loadError());
    }

    void aRememberedLocaleOfAnotherTypeIsReplacedByTheSystemsOnce()
    {
        // A flag stored where a locale text is expected makes initialize warn, then use the system
        // locale.
        freshPreferences({{"locale", true}});
        Localization facility;
        facility.setTranslationFolder(m_folder.path());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("The stored value of \"locale\" is not a text"));
        QCoro::waitFor(facility.initialize());
        QCOMPARE(facility.localeName(), locale_choice::chooseLocale(QLocale::system().name()));
        // Dropped, so that the next start neither stumbles over it nor reports it again.
        QCOMPARE(m_preferences->operations, QStringList{"remove locale"});
        QCOMPARE(QCoro::waitFor(storedValue<QString>(Preferences::instance(), "locale")),
                 std::nullopt);
    }

    // Switching locale invalidates cached lookups, emits localeChanged once, sets the default
    // QLocale and stores the new locale name.
    void switchingRelabelsAndIsRemembered()
    {
        const auto facility = japaneseFacility();
        QCOMPARE(facility->translate("general.report.type"), QStringLiteral("種類"));
        QSignalSpy changed(facility.get(), &Localization::localeChanged);
        QCoro::waitFor(facility->setLocale("en_US"));
        QCOMPARE(changed.count(), 1);
        // A path resolved in Japanese is not served from the old cache.
        QCOMPARE(facility->translate("general.report.type"), QStringLiteral("Type"));
        // A key only the Japanese file has shows itself in English.
        QCOMPARE(facility->translate("two"), QStringLiteral("two"));
        QCOMPARE(facility->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(m_preferences->stored.value("locale"), QVariant("en_US"));
    }

    void aBrokenFileIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{\"logger\": ") << "is not valid JSON";
        QTest::newRow("not an object")
            << QByteArray("[\"logger\"]") << "does not hold a JSON object";
        // An empty content writes no en-US.json at all, so the file is missing rather than broken.
        QTest::newRow("absent") << QByteArray() << "Unable to load";
    }

    void aBrokenFileIsReportedAndChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const auto facility = japaneseFacility();
        QTemporaryDir broken;
        // The Japanese file is copied over, so the folder differs from the current one only in its
        // English file.
        QFile::copy(m_folder.filePath("ja-JP.json"), broken.filePath("ja-JP.json"));
        if (!content.isEmpty())
            writeFile(broken.filePath("en-US.json"), content);
        // The folder is switched after Japanese is loaded, so the failed switch can be checked
        // against tables that are already loaded.
        facility->setTranslationFolder(broken.path());

        QSignalSpy failed(facility.get(), &Localization::loadFailed);
        QSignalSpy changed(facility.get(), &Localization::localeChanged);
        // The warning must be logged, and it must contain the reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reason)));
        QCoro::waitFor(facility->setLocale("en_US"));

        QVERIFY(facility->loadError());
        QVERIFY2(facility->loadError()->contains(reason), qPrintable(*facility->loadError()));
        QVERIFY(facility->loadError()->contains("en-US.json"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(changed.count(), 0);
        // A failed load keeps the old locale, its texts and the stored preference, and emits no
        // localeChanged.
        QCOMPARE(facility->localeName(), QStringLiteral("ja_JP"));
        QCOMPARE(facility->translate("logger"), QStringLiteral("ログ"));
        QCOMPARE(m_preferences->stored.value("locale"), QVariant("ja_JP"));
    }

    void packagedFilesHaveEveryKey()
    {
        QStringList keySets[2];
        int file = 0;
        // No folder is set, so each facility loads the packaged file for its locale.
        for (const char *locale : {"ja_JP", "en_US"}) {
            Localization facility;
            QCoro::waitFor(facility.setLocale(locale));
            QVERIFY(!facility.loadError());
            for (const QString &key : stationKeys) {
                const QString text = facility.translate(key);
                // A text equal to the key would mean the lookup fell back to the key, so every
                // station key must resolve to real, non-empty text.
                QVERIFY2(text != key && !text.isEmpty(), qPrintable(locale + (u' ' + key)));
            }
            QFile json(":/assets/lang/" + locale_choice::languageTag(locale) + ".json");
            QVERIFY(json.open(QIODevice::ReadOnly));
            keySets[file] = leafKeys(QJsonDocument::fromJson(json.readAll()).object());
            keySets[file++].sort();
        }
        // Sorted leaf paths must match, so neither packaged file has a key the other lacks.
        QCOMPARE(keySets[0], keySets[1]);
    }

    void storedFlagTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("flags");
        QTest::newRow("Japanese") << QStringList{"true", "false"} << QList<bool>{true, false};
        QTest::newRow("English") << QStringList{"false", "true"} << QList<bool>{false, true};
        // The flags come from the stored texts. Only "false", in any case, reads as false; any
        // other text, even an empty one, reads as true.
        QTest::newRow("upper case FALSE, and yes")
            << QStringList{"FALSE", "yes"} << QList<bool>{false, true};
        QTest::newRow("anything but false is true")
            << QStringList{"False", ""} << QList<bool>{false, true};
    }

    void storedFlagTexts()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, flags);
        freshPreferences({{"language_bool", texts}});
        CellContainer container;
        Ref ref(container);
        // getLanguageBool reads "language_bool" from preferences into the cell that ref reads
        // below.
        QCoro::waitFor(getLanguageBool(ref));
        QCOMPARE(ref.read(languageBoolListProvider), flags);
    }

    void absentFlagsReadAsJapanese()
    {
        CellContainer container;
        Ref ref(container);
        // The preset value is overwritten: with nothing stored, the flags read as Japanese on and
        // English off.
        ref.set(languageBoolListProvider, QList<bool>{false, true});
        QCoro::waitFor(getLanguageBool(ref));
        QCOMPARE(ref.read(languageBoolListProvider), (QList<bool>{true, false}));
    }

    void withoutANavigatorTheSwitchOnlyStoresTheFlags()
    {
        CellContainer container;
        Ref ref(container);
        // The cell starts with the Japanese flag set even before anything is read.
        QCOMPARE(ref.read(languageBoolListProvider), (QList<bool>{true, false}));
        const QString before = Localization::instance().localeName();
        // An empty NavigatorContext makes the switch to index 1 only store and show the flags. The
        // locale stays as it was, and no locale is remembered.
        QCoro::waitFor(toggleLanguage(ref, NavigatorContext(), 1));
        QCOMPARE(m_preferences->stored.value("language_bool").toStringList(),
                 (QStringList{"false", "true"}));
        QCOMPARE(ref.read(languageBoolListProvider), (QList<bool>{false, true}));
        QCOMPARE(Localization::instance().localeName(), before);
        QVERIFY(!m_preferences->stored.contains("locale"));
    }
};

QTEST_GUILESS_MAIN(LocalizationTest)
#include "localization_test.moc"
