#include "platform/config/dot_env.h"
#include "platform/plugins/package_info_plugin.h"
#include "platform/plugins/plugin_registry.h"
#include "utils/helper_functions.h"

#include "fake_plugins.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

class ConfigurationTest final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { DotEnv::instance().clear(); }

    void parsesLinesCommentsAndQuotes()
    {
        const auto values = DotEnv::parse(QStringLiteral(
            "# deployment\n"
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
        QCOMPARE(values.value("DO_PRINTING"), QStringLiteral("False"));
        QCOMPARE(values.value("EXTRA"), QStringLiteral("a=b"));
        QVERIFY(values.contains("EMPTY"));
        QCOMPARE(values.size(), 6);
    }

    void missingEmptyAndUnloadedFilesAreDistinctErrors()
    {
        auto &env = DotEnv::instance();
        QVERIFY_THROWS_EXCEPTION(ConfigNotInitializedError, env.get("BASE_URL"));
        QVERIFY_THROWS_EXCEPTION(ConfigFileNotFoundError, env.load(":/no-such.env"));
        QTemporaryDir dir;
        QFile empty(dir.filePath(".env"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write("\n  \n");
        empty.close();
        QVERIFY_THROWS_EXCEPTION(ConfigFileEmptyError, env.load(empty.fileName()));
        QVERIFY(!env.isInitialized());
    }

    void packagedConfigurationLoads()
    {
        DotEnv::instance().load();
        QVERIFY(DotEnv::instance().get("BASE_URL").has_value());
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << "BASE_URL=x" << "1.4.2.17 []";
        QTest::newRow("production") << "APP_ENV=production" << "1.4.2.17";
        QTest::newRow("case matters") << "APP_ENV=Production" << "1.4.2.17 [Production]";
        QTest::newRow("staging") << "APP_ENV=staging" << "1.4.2.17 [staging]";
    }

    void versionText()
    {
        QFETCH(QString, env);
        QFETCH(QString, shown);
        PluginRegistry::instance().provide<PackageInfoPlugin>(std::make_shared<FakePackageInfo>());
        DotEnv::instance().loadFromText(env);
        QCOMPARE(QCoro::waitFor(appVersion()), shown);
        QCOMPARE(helper_functions::releaseText("1.4.2", "17"), QStringLiteral("1.4.2.17"));
    }

    void versionBeforeConfigurationIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(ConfigNotInitializedError, helper_functions::_getVersion("1.0.0.1"));
    }
};

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "configuration_test.moc"
