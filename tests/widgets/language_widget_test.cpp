/*
 * Tests the language switch and the localization it drives. Each case gets a fresh in-memory
 * preference store holding a Japanese locale and re-initializes localization from it. Most cases
 * then press the switch's segments, or set the language cell directly, and check the locale, the
 * stored flags and locale, the checked segment and the labels. Other cases check how the cell's
 * first value depends on an attached navigator and on the locale in force, how getLanguageBool
 * fills the cell, and how a localization scope swaps its content for an error view when a
 * translation file is broken.
 */
#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/preferences/preferences.h"
#include "ui/features/home/presentation/widgets/language_widget.h"
#include "ui/my_app.h"
#include "ui/platform/l10n/localization_error_view.h"
#include "ui/platform/l10n/localization_scope.h"
#include "ui/platform/navigation/navigation_service.h"
#include "ui/routing/app_router.h"

#include "fake_plugins.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class LanguageWidgetTest final : public QObject
{
    Q_OBJECT

private:
    // Replaced in init for every case, so nothing one case stores is seen by the next.
    std::shared_ptr<FakePreferences> m_preferences;

    QStringList storedFlags() const
    {
        // The switch state is a list of two texts, Japanese first and English second: English
        // selected is stored as {"false", "true"}.
        return m_preferences->stored.value("language_bool").toStringList();
    }
    QString storedLocale() const { return m_preferences->stored.value("locale").toString(); }

private slots:
    void init()
    {
        m_preferences = std::make_shared<FakePreferences>();
        m_preferences->stored.insert("locale", "ja_JP");
        PluginRegistry::instance().provide<PreferencesPlugin>(m_preferences);
        Preferences::resetInstance();
        // Every case starts in Japanese, read from the stored locale, so the first press of
        // English is a real change.
        QCoro::waitFor(Localization::instance().initialize());
        QCOMPARE(Localization::instance().localeName(), QStringLiteral("ja_JP"));
    }

    void theSwitchChangesTheWholeStation()
    {
        AppRoot root;
        root.show();
        auto *loading = root.findChild<QLabel *>("loadingText");
        // Built with the real toggle handler, unlike the recording callback in the highlight case.
        LanguageWidget languages(languageToggle(globalContext()));
        auto *japanese = languages.findChild<QPushButton *>("languageJapaneseButton");
        auto *english = languages.findChild<QPushButton *>("languageEnglishButton");
        QCOMPARE(japanese->text(), QStringLiteral("日本語"));
        QCOMPARE(english->text(), QStringLiteral("English"));
        QCOMPARE(english->accessibleName(), english->text());
        QVERIFY(japanese->isChecked() && !english->isChecked());

        struct Step
        {
            QPushButton *press;
            QString locale;
            QStringList flags;
            QString loadingText;
        };
        // Pressing the selected segment again runs the whole change again, to the same end.
        const QList<Step> steps{{english, "en_US", {"false", "true"}, "Loading…"},
                                {english, "en_US", {"false", "true"}, "Loading…"},
                                {japanese, "ja_JP", {"true", "false"}, "読み込み中…"}};
        for (const Step &step : steps) {
            QSignalSpy changed(&Localization::instance(), &Localization::localeChanged);
            QTest::mouseClick(step.press, Qt::LeftButton);
            // The change completes asynchronously, so the spy is polled; exactly one signal is
            // expected even when the already-selected segment is pressed again.
            QTRY_COMPARE(changed.count(), 1);
            QCOMPARE(Localization::instance().localeName(), step.locale);
            QCOMPARE(storedFlags(), step.flags);
            QCOMPARE(storedLocale(), step.locale);
            // The process-wide default QLocale is switched too, not only the localization's own
            // name.
            QCOMPARE(QLocale().name(), step.locale);
            QCOMPARE(japanese->isChecked(), step.locale == "ja_JP");
            QCOMPARE(english->isChecked(), step.locale == "en_US");
            // The loading label is looked up on the root and may be absent, so its text is only
            // checked when it exists.
            if (loading)
                QCOMPARE(loading->text(), step.loadingText);
        }
        // Each label names its language in that language, whatever the station speaks.
        QCOMPARE(japanese->text(), QStringLiteral("日本語"));
        QCOMPARE(english->text(), QStringLiteral("English"));
    }

    void theHighlightFollowsTheCellNotTheClick()
    {
        AppRoot root;
        int pressed = -1;
        // The callback only records the index, so a click reaches nothing that would change the
        // cell.
        LanguageWidget languages([&](int index) { pressed = index; });
        auto *english = languages.findChild<QPushButton *>("languageEnglishButton");
        QTest::mouseClick(english, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        // The click alone does not check the segment: the highlight comes from the cell, not from
        // the button.
        QVERIFY(!english->isChecked());
        // Setting the cell to {false, true} is what checks English.
        Ref(CellContainer::current()).set(languageBoolListProvider, QList<bool>{false, true});
        QVERIFY(english->isChecked());
    }

    void theFirstValueFollowsTheLocaleOnScreen()
    {
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
        {
            CellContainer container; // no navigator yet
            // With no navigator attached the first value is {true, false} (Japanese) even though
            // the locale is en_US.
            QCOMPARE(Ref(container).read(languageBoolListProvider), (QList<bool>{true, false}));
        }
        // Once a navigator exists, the first value follows the locale in force. (The root view's
        // sign-in check then loads the stored flags, so it is read before that runs.)
        Navigator navigator([](const RouteSettings &) -> std::unique_ptr<PageRoute> { return {}; },
                            new QWidget());
        NavigationService::navigatorKey.attach(&navigator);
        {
            CellContainer container;
            QCOMPARE(Ref(container).read(languageBoolListProvider), (QList<bool>{false, true}));
        }
        // Detached before the local navigator is destroyed, so later cases never reach it.
        NavigationService::navigatorKey.attach(nullptr);
    }

    // A station that took its language from the system has no stored switch state yet.
    void withNothingStoredTheSwitchShowsTheLanguageOnScreen_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QList<bool>>("flags");
        QTest::newRow("English") << "en_US" << QList<bool>{false, true};
        QTest::newRow("Japanese") << "ja_JP" << QList<bool>{true, false};
    }
    void withNothingStoredTheSwitchShowsTheLanguageOnScreen()
    {
        QFETCH(QString, locale);
        QFETCH(QList<bool>, flags);
        QCoro::waitFor(Localization::instance().setLocale(locale));
        CellContainer container;
        Ref ref(container);
        // Seeded with the opposite flags, so the comparison proves that getLanguageBool overwrote
        // them.
        ref.set(languageBoolListProvider, QList<bool>{!flags[0], !flags[1]});
        QCoro::waitFor(getLanguageBool(ref));
        QCOMPARE(ref.read(languageBoolListProvider), flags);
    }

    void aBrokenTranslationFileReplacesTheView()
    {
        QTemporaryDir folder;
        QFile broken(folder.filePath("en-US.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A truncated object, so parsing the file fails.
        broken.write("{\"general\": ");
        broken.close();

        Localization localization;
        auto *content = new QLabel("the station");
        LocalizationScope scope(content, localization);
        scope.show();
        QVERIFY(content->isVisible());
        localization.setTranslationFolder(folder.path());
        // The parse failure is logged as a warning; declaring it keeps the test from failing on an
        // unexpected message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not valid JSON"));
        QCoro::waitFor(localization.setLocale("en_US"));

        QVERIFY(scope.errorView());
        QVERIFY(scope.errorView()->isVisible());
        QVERIFY(!content->isVisible());
        // The error view shows the localization's load error verbatim, which names the broken
        // file.
        QCOMPARE(scope.errorView()->findChild<QLabel *>("localizationErrorText")->text(),
                 *localization.loadError());
        QVERIFY(localization.loadError()->contains("en-US.json"));

        // A scope built after the failure starts on the error view.
        LocalizationScope later(new QLabel("the station"), localization);
        QVERIFY(later.errorView());
    }
};

QTEST_MAIN(LanguageWidgetTest)
#include "language_widget_test.moc"
