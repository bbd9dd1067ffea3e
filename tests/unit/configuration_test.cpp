/*
 * Tests the station's configuration. DotEnv::parse turns text in .env syntax into a key/value map.
 * The shared DotEnv::instance() holds whatever was last loaded. checkConfiguration judges that map
 * at start-up: it throws ConfigValueError to refuse a value and returns texts for values it only
 * warns about. StationConfig::current() reads typed limits from the loaded map. Every slot uses
 * the same singleton, so cleanup empties it after each one, and the tests that first expect an
 * unloaded state depend on that. versionText swaps a fake into the plugin registry, and the
 * expected texts assume its release reads as 1.4.2.17.
 */
#include "core/platform/config/configuration_check.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/config/station_config.h"
#include "core/platform/plugins/package_info_plugin.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/utils/helper_functions.h"

#include "fake_plugins.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

class ConfigurationTest final : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this after every test function and after every data row, so a configuration
    // loaded by one row never reaches the next.
    void cleanup() { DotEnv::instance().clear(); }

    void parsesLinesCommentsAndQuotes()
    {
        // parse is static and fills only the returned map; it does not touch the singleton. In
        // this input the comment line, the blank line and the line without '=' set nothing, so six
        // keys remain.
        const auto values =
            DotEnv::parse(QStringLiteral("# deployment\n"
                                         "BASE_URL=https://api.example.test\n"
                                         "\n"
                                         "  SENTRY_DSN = \"https://key@sentry.example.test/1\"  \n"
                                         "APP_ENV='staging'\n"
                                         "DO_PRINTING=False # printing off\n"
                                         "export EXTRA=a=b\n"
                                         "EMPTY=\n"
                                         "not a line\n"));
        QCOMPARE(values.value("BASE_URL"), QStringLiteral("https://api.example.test"));
        QCOMPARE(values.value("SENTRY_DSN"), QStringLiteral("https://key@sentry.example.test/1"));
        QCOMPARE(values.value("APP_ENV"), QStringLiteral("staging"));
        // The text is kept exactly as written, in its own case; turning it into a flag is
        // StationConfig's job.
        QCOMPARE(values.value("DO_PRINTING"), QStringLiteral("False"));
        // Only the first '=' splits key from value, and a leading "export " is dropped.
        QCOMPARE(values.value("EXTRA"), QStringLiteral("a=b"));
        // An empty value still counts as a key that is present, which is not the same as an absent
        // key.
        QVERIFY(values.contains("EMPTY"));
        QCOMPARE(values.size(), 6);
    }

    // One line each: what a value reads as. An absent expectation means the line sets nothing.
    void valueSyntax_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<QString>>("value");
        // A plain string converts to an engaged optional. std::nullopt is the only way a row can
        // demand that X be absent.
        const auto row = [](const char *name, const QString &line, std::optional<QString> value) {
            QTest::newRow(name) << line << value;
        };
        row("double quotes, comment", R"(X="https://api.example.test" # production)",
            "https://api.example.test");
        row("single quotes, comment", "X='staging'#x", "staging");
        row("comment right after a value", "X=false#off", "false");
        row("comment after a blank", "X=False # printing off", "False");
        // A comment that follows only blanks leaves an empty value; the comment text does not
        // become the value.
        row("nothing but a comment", "X= # none yet", "");
        row("hash inside double quotes", R"(X="a#b" # c)", "a#b");
        row("hash inside single quotes", "X='a # b'", "a # b");
        row("escapes in double quotes", R"(X="one\ntwo \"q\" back\\slash\tend")",
            "one\ntwo \"q\" back\\slash\tend");
        // Inside double quotes only known escapes are translated; an unknown one keeps both the
        // backslash and the letter.
        row("unknown escape kept", R"(X="a\qb")", R"(a\qb)");
        row("single quotes are literal", R"(X='a\nb')", R"(a\nb)");
        row("empty quotes", R"(X="")", "");
        // A quote that never closes is not treated as quoting, so the opening quote stays part of
        // the value.
        row("unclosed quote", R"(X="abc)", R"("abc)");
        row("blanks around", "  X =  v w  ", "v w");
        row("export and a second equals", "export X=a=b", "a=b");
        row("not a line", "not a line", std::nullopt);
    }

    void valueSyntax()
    {
        QFETCH(QString, line);
        QFETCH(std::optional<QString>, value);
        const auto values = DotEnv::parse(line);
        // Presence is checked first, so a row expecting "" fails if the key is missing, and a
        // nullopt row fails if the key appears with any value.
        QCOMPARE(values.contains("X"), value.has_value());
        if (value)
            QCOMPARE(values.value("X"), *value);
    }

    // What start-up refuses (an error naming the key) and what it only warns about.
    void startupCheck_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning");
        // An empty error means checkConfiguration must not throw. An empty warning means it must
        // return no warnings; otherwise exactly one warning, beginning with this text.
        QTest::newRow("https service") << "BASE_URL=https://api.example.test/v1"
                                       << ""
                                       << "";
        QTest::newRow("quoted with a comment") << R"(BASE_URL="https://api.example.test" # live)"
                                               << ""
                                               << "";
        // Plain http is allowed without a warning only when the host is a loopback address or the
        // name localhost, whatever its case.
        QTest::newRow("http on this machine") << "BASE_URL=http://127.0.0.1:8080"
                                              << ""
                                              << "";
        QTest::newRow("http on localhost") << "BASE_URL=http://LocalHost:8080"
                                           << ""
                                           << "";
        QTest::newRow("http on ::1") << "BASE_URL=http://[::1]:8080"
                                     << ""
                                     << "";
        QTest::newRow("http on another loopback address") << "BASE_URL=http://127.0.4.1"
                                                          << ""
                                                          << "";
        QTest::newRow("http on a mapped loopback address")
            << "BASE_URL=http://[::ffff:127.0.0.1]:8080"
            << ""
            << "";
        // The host is judged as a whole, so a name that merely begins with a loopback address
        // still draws the warning.
        QTest::newRow("http to a name that starts like one")
            << "BASE_URL=http://127.0.0.1.example.test"
            << ""
            << "BASE_URL uses plain http to 127.0.0.1.example.test";
        QTest::newRow("http to an address next to loopback")
            << "BASE_URL=http://128.0.0.1"
            << ""
            << "BASE_URL uses plain http to 128.0.0.1";
        QTest::newRow("http elsewhere") << "BASE_URL=http://api.example.test"
                                        << ""
                                        << "BASE_URL uses plain http to api.example.test";
        // Without a scheme the value is refused, and the error quotes the value as written.
        QTest::newRow("no scheme") << "BASE_URL=api.example.test"
                                   << R"(BASE_URL "api.example.test" is not an http)"
                                   << "";
        QTest::newRow("other scheme") << "BASE_URL=ftp://api.example.test"
                                      << "is not an http or https address"
                                      << "";
        QTest::newRow("no host") << "BASE_URL=https://"
                                 << "is not an http or https address"
                                 << "";
        // A missing BASE_URL is refused the same way as an empty one, quoted as "".
        QTest::newRow("missing") << "APP_ENV=x"
                                 << R"(BASE_URL "" is not)"
                                 << "";
        // Blank, zero and empty values of the time limits all pass without a warning.
        QTest::newRow("time limits") << "BASE_URL=https://a.test\nCATCH_UP_HOURS= 0\n"
                                        "PRINTER_WAIT_MINUTES=90\nCATCH_UP_HOURS="
                                     << ""
                                     << "";
        // A time limit that cannot be read only draws a warning, and the warning names the default
        // used in its place (24 hours; 60 minutes below).
        QTest::newRow("catch-up not a number")
            << "BASE_URL=https://a.test\nCATCH_UP_HOURS=one day"
            << ""
            << R"(CATCH_UP_HOURS "one day" is not a whole number of hours, 0 or more: 24 hours)";
        QTest::newRow("negative printer wait")
            << "BASE_URL=https://a.test\nPRINTER_WAIT_MINUTES=-5"
            << ""
            << R"(PRINTER_WAIT_MINUTES "-5" is not a whole number of minutes, 0 or more: 60)";
        QTest::newRow("byte limits")
            << "BASE_URL=https://a.test\nMAX_LIST_BYTES=1048576\nMAX_PDF_BYTES="
            << ""
            << "";
        // Byte limits are stricter than time limits: a value that is not a plain positive count is
        // refused, not just warned about.
        QTest::newRow("byte limit with a unit")
            << "BASE_URL=https://a.test\nMAX_PDF_BYTES=64MB"
            << R"(MAX_PDF_BYTES "64MB" is not a positive whole number of bytes)"
            << "";
        QTest::newRow("negative byte limit") << "BASE_URL=https://a.test\nMAX_LIST_BYTES=-1"
                                             << "MAX_LIST_BYTES"
                                             << "";
    }

    void startupCheck()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        DotEnv::instance().loadFromText(configuration);
        // Only ConfigValueError is caught here, so any other exception escapes and fails the row.
        try {
            const QStringList warnings = checkConfiguration(DotEnv::instance());
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // At most one warning is expected per row, so a configuration that drew a second
            // warning would fail here.
            QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
            if (!warning.isEmpty())
                QVERIFY2(warnings.first().startsWith(warning), qPrintable(warnings.first()));
        } catch (const ConfigValueError &refused) {
            QVERIFY2(!error.isEmpty() && QString::fromUtf8(refused.what()).contains(error),
                     refused.what());
        }
    }

    void missingEmptyAndUnloadedFilesAreDistinctErrors()
    {
        auto &env = DotEnv::instance();
        // get before any load throws, rather than returning an empty optional.
        QVERIFY_THROWS_EXCEPTION(ConfigNotInitializedError, env.get("BASE_URL"));
        // A path that does not exist throws a different error from a file that is present but
        // empty.
        QVERIFY_THROWS_EXCEPTION(ConfigFileNotFoundError, env.load(":/no-such.env"));
        QTemporaryDir dir;
        QFile empty(dir.filePath(".env"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // A file holding only newlines and blanks counts as empty.
        empty.write("\n  \n");
        empty.close();
        QVERIFY_THROWS_EXCEPTION(ConfigFileEmptyError, env.load(empty.fileName()));
        // Failed loads leave the singleton unloaded, so nothing from them takes effect.
        QVERIFY(!env.isInitialized());
    }

    void packagedConfigurationLoads()
    {
        // With no argument, load reads the packaged configuration. The check below must not throw;
        // any warnings it returns are ignored.
        DotEnv::instance().load();
        QVERIFY(DotEnv::instance().get("BASE_URL").has_value());
        checkConfiguration(DotEnv::instance());
    }

    void stationConfig_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<int>("catchUpHours");
        QTest::addColumn<int>("printerWaitMinutes");
        QTest::addColumn<QString>("printing");
        QTest::addColumn<qint64>("listBytes");
        QTest::addColumn<QString>("dashboardHost");
        QTest::addColumn<QString>("testHost");
        // 8 × 1024 × 1024 = 8,388,608 bytes, the list limit used when none is set or the value set
        // is unusable.
        const qint64 eightMiB = 8 * 1024 * 1024;
        // Defaults: 24 hours of catch-up, 60 minutes of printer wait, and an unknown printing
        // flag. The dashboard host is BASE_URL's host without its port or path, and the
        // connectivity test host is google.com.
        QTest::newRow("defaults") << "BASE_URL=https://a.test:8443/api" << 24 << 60 << "unknown"
                                  << eightMiB << "a.test"
                                  << "google.com";
        // Values are trimmed, FALSE is read without regard to case, and a printer wait of 0 is
        // kept, not replaced by the default.
        QTest::newRow("set") << "BASE_URL=https://a.test\nCATCH_UP_HOURS= 6 \n"
                                "PRINTER_WAIT_MINUTES=0\nDO_PRINTING=FALSE\nMAX_LIST_BYTES=1024\n"
                                "DASHBOARD_HOST= dash.test \nCONNECTIVITY_TEST_HOST=probe.test"
                             << 6 << 0 << "off" << qint64(1024) << "dash.test"
                             << "probe.test";
        // Unusable values fall back to their defaults. "no" reads as printing on, and with no
        // BASE_URL the dashboard host is empty.
        QTest::newRow("unusable values") << "CATCH_UP_HOURS=-1\nPRINTER_WAIT_MINUTES=soon\n"
                                            "DO_PRINTING=no\nMAX_LIST_BYTES=8MB"
                                         << 24 << 60 << "on" << eightMiB << ""
                                         << "google.com";
        // An empty DO_PRINTING reads as on, not as unknown. A fraction of a minute and a byte
        // limit of 0 both fall back to the defaults.
        QTest::newRow("empty values") << "BASE_URL=\nCATCH_UP_HOURS=\nPRINTER_WAIT_MINUTES=1.5\n"
                                         "DO_PRINTING=\nMAX_LIST_BYTES=0"
                                      << 24 << 60 << "on" << eightMiB << ""
                                      << "google.com";
    }

    void stationConfig()
    {
        QFETCH(QString, env);
        QFETCH(int, catchUpHours);
        QFETCH(int, printerWaitMinutes);
        QFETCH(QString, printing);
        QFETCH(qint64, listBytes);
        QFETCH(QString, dashboardHost);
        QFETCH(QString, testHost);
        DotEnv::instance().loadFromText(env);
        const StationConfig &config = StationConfig::current();
        QCOMPARE(config.catchUpLimit.count(), catchUpHours);
        QCOMPARE(config.printerWaitLimit.count(), printerWaitMinutes);
        // doPrinting has three states: not set at all, set to on, or set to off.
        const QString printingRead = !config.doPrinting   ? QStringLiteral("unknown")
                                     : *config.doPrinting ? QStringLiteral("on")
                                                          : QStringLiteral("off");
        QCOMPARE(printingRead, printing);
        QCOMPARE(config.maxListBytes, listBytes);
        QCOMPARE(config.dashboardHost, dashboardHost);
        QCOMPARE(config.connectivityTestHost, testHost);
    }

    // Tests load, clear and restore configurations in one process: the typed values follow.
    void stationConfigFollowsEveryLoad()
    {
        auto &env = DotEnv::instance();
        QVERIFY_THROWS_EXCEPTION(ConfigNotInitializedError, StationConfig::current());
        env.loadFromText("BASE_URL=https://first.test");
        // Copying the singleton keeps a snapshot that can be assigned back later.
        const DotEnv first = env;
        QCOMPARE(StationConfig::current().baseUrl, QStringLiteral("https://first.test"));
        env.clear();
        // Clearing makes current() throw again, so the typed values are not left behind from an
        // earlier load.
        QVERIFY_THROWS_EXCEPTION(ConfigNotInitializedError, StationConfig::current());
        env.loadFromText("APP_ENV=staging");
        QCOMPARE(StationConfig::current().baseUrl, std::nullopt);
        QCOMPARE(StationConfig::current().appEnvironment, QStringLiteral("staging"));
        // Assigning the snapshot back brings back both its values and its unset keys, and
        // current() reflects that straight away.
        env = first;
        QCOMPARE(StationConfig::current().baseUrl, QStringLiteral("https://first.test"));
        QCOMPARE(StationConfig::current().appEnvironment, std::nullopt);
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("shown");
        // Only APP_ENV spelled exactly "production" shows the bare release. Any other value is
        // shown in brackets, and an absent APP_ENV shows empty brackets.
        QTest::newRow("absent") << "BASE_URL=x"
                                << "1.4.2.17 []";
        QTest::newRow("production") << "APP_ENV=production"
                                    << "1.4.2.17";
        QTest::newRow("case matters") << "APP_ENV=Production"
                                      << "1.4.2.17 [Production]";
        QTest::newRow("staging") << "APP_ENV=staging"
                                 << "1.4.2.17 [staging]";
    }

    void versionText()
    {
        QFETCH(QString, env);
        QFETCH(QString, shown);
        // This replaces the package info plugin that appVersion reads, so the release shown does
        // not depend on the build.
        PluginRegistry::instance().provide<PackageInfoPlugin>(std::make_shared<FakePackageInfo>());
        DotEnv::instance().loadFromText(env);
        // waitFor runs the coroutine to completion before the comparison.
        QCOMPARE(QCoro::waitFor(appVersion()), shown);
        QCOMPARE(helper_functions::releaseText("1.4.2", "17"), QStringLiteral("1.4.2.17"));
    }

    void versionBeforeConfigurationIsAnError()
    {
        // cleanup left no configuration loaded, so the environment suffix cannot be read and the
        // call throws.
        QVERIFY_THROWS_EXCEPTION(ConfigNotInitializedError,
                                 helper_functions::_getVersion("1.0.0.1"));
    }
};

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "configuration_test.moc"
