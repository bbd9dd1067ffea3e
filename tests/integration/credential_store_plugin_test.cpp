// The credential store plug-in against a real Secret Service: the throwaway gnome-keyring of
// scripts/services/keyring on its private session bus. A keyring that is absent or never answers
// is tested in a child process of this program, because the process's connection to its session
// bus is made once and kept.

#include "credential_store_registration.h"
#include "keychain_credential_store.h"

#include "await_outcome.h"
#include "mapped_files.h"
#include "station_fixture.h"
#include "test_services.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// Set in the child process: names the keyring fault it is run against.
constexpr char faultVariable[] = "TARV_CREDENTIAL_STORE_FAULT";

QString uniqueKey()
{
    return QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class CredentialStorePluginTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void theKeychainIsLoadedOnFirstUse();
    void writesReadsOverwritesAndRemoves();
    void keepsSecretsOfEveryShape_data();
    void keepsSecretsOfEveryShape();
    void keepsServicesApart();
    void brokenKeyringFailsWithinTheTimeLimit_data();
    void brokenKeyringFailsWithinTheTimeLimit();

private:
    StationFixture m_station{std::make_shared<RealClock>()};
    std::shared_ptr<CredentialStorePlugin> m_store;
};

void CredentialStorePluginTest::initTestCase()
{
    m_station.registerPlugin(QStringLiteral("credential_store"), registerCredentialStorePlugin);
    m_store = PluginRegistry::instance().find<CredentialStorePlugin>();
    QVERIFY(m_store);
}

// QtKeychain, and the clients of the bus and the keyring it brings, stay out of a station's start:
// they come with the store's first operation.
void CredentialStorePluginTest::theKeychainIsLoadedOnFirstUse()
{
    TARV_REQUIRE_SERVICE(missingKeyring());
    QVERIFY2(!isMappedInThisProcess("/libqt6keychain.so"),
             "QtKeychain was loaded before the credential store was asked anything");
    QCOMPARE(awaited(m_store->read(uniqueKey())), std::nullopt);
    QVERIFY(isMappedInThisProcess("/libqt6keychain.so"));
}

void CredentialStorePluginTest::writesReadsOverwritesAndRemoves()
{
    TARV_REQUIRE_SERVICE(missingKeyring());
    const QString key = uniqueKey();
    QCOMPARE(awaited(m_store->read(key)), std::nullopt);
    // Removing what is not there is not an error.
    QCOMPARE(failureOf(m_store->remove(key)), QString());

    awaited(m_store->write(key, QStringLiteral("first-token")));
    QCOMPARE(awaited(m_store->read(key)), QStringLiteral("first-token"));
    awaited(m_store->write(key, QStringLiteral("second-token")));
    QCOMPARE(awaited(m_store->read(key)), QStringLiteral("second-token"));

    awaited(m_store->remove(key));
    QCOMPARE(awaited(m_store->read(key)), std::nullopt);
}

void CredentialStorePluginTest::keepsSecretsOfEveryShape_data()
{
    QTest::addColumn<QString>("secret");

    // An empty text is a token too, and must not read back as "no entry".
    QTest::newRow("empty") << QString();
    QTest::newRow("japanese and symbols") << QStringLiteral("トークン-é-%&=+/ \"quoted\"");
    QTest::newRow("lines") << QStringLiteral("line one\nline two\r\n\ttab");
    QTest::newRow("long") << QString(4096, u'x');
}

void CredentialStorePluginTest::keepsSecretsOfEveryShape()
{
    TARV_REQUIRE_SERVICE(missingKeyring());
    QFETCH(QString, secret);
    const QString key = uniqueKey();
    awaited(m_store->write(key, secret));
    const std::optional<QString> read = awaited(m_store->read(key));
    QVERIFY(read.has_value());
    QCOMPARE(*read, secret);
    awaited(m_store->remove(key));
}

void CredentialStorePluginTest::keepsServicesApart()
{
    TARV_REQUIRE_SERVICE(missingKeyring());
    const QString key = uniqueKey();
    KeychainCredentialStore other(QStringLiteral("TARV Printer (another station)"));
    awaited(m_store->write(key, QStringLiteral("ours")));
    awaited(other.write(key, QStringLiteral("theirs")));

    QCOMPARE(awaited(m_store->read(key)), QStringLiteral("ours"));
    awaited(other.remove(key));
    QCOMPARE(awaited(m_store->read(key)), QStringLiteral("ours"));
    awaited(m_store->remove(key));
}

void CredentialStorePluginTest::brokenKeyringFailsWithinTheTimeLimit_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("nobody listens on the bus") << QStringLiteral("absentKeyring");
    QTest::newRow("the bus never answers") << QStringLiteral("silentKeyring");
}

void CredentialStorePluginTest::brokenKeyringFailsWithinTheTimeLimit()
{
    QFETCH(QString, fault);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(faultVariable), folder.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus")));
    environment.remove(QStringLiteral("TARV_TEST_KEYRING_BUS"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {fault});
    // A generous bound: the child's limits run on a fake clock, so only a hang comes near it.
    const bool ended = child.waitForFinished(60000);
    if (!ended)
        child.kill();
    const QByteArray output = child.readAll();
    QVERIFY2(ended, QByteArray("the child process hung:\n" + output).constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

// Runs in the child process, on a private bus address that is broken in one way or another.
class CredentialStoreFaultTest final : public QObject
{
    Q_OBJECT

public:
    explicit CredentialStoreFaultTest(QString folder) : m_folder(std::move(folder)) {}

private slots:
    void init();
    void cleanup();

    void absentKeyring();
    void silentKeyring();

private:
    QString m_folder;
    std::optional<StationFixture> m_station;
};

void CredentialStoreFaultTest::init()
{
    m_station.emplace();
}

void CredentialStoreFaultTest::cleanup()
{
    m_station.reset();
}

// The fake clock never moves here, so every failure comes from the store itself, promptly.
void CredentialStoreFaultTest::absentKeyring()
{
    KeychainCredentialStore store;
    for (const QString &failure :
         {failureOf(store.read(QStringLiteral("personal_token"))),
          failureOf(store.write(QStringLiteral("personal_token"), QStringLiteral("secret-value"))),
          failureOf(store.remove(QStringLiteral("personal_token")))}) {
        QVERIFY2(failure.startsWith(QLatin1String("The credential store could not")),
                 qPrintable(failure));
        QVERIFY2(!failure.contains(QLatin1String("secret-value")), qPrintable(failure));
    }
}

// A bus that takes the connection and never says a word: only the time limit ends the wait.
void CredentialStoreFaultTest::silentKeyring()
{
    QLocalServer silentBus;
    QVERIFY(silentBus.listen(m_folder + QStringLiteral("/bus")));
    KeychainCredentialStore store(QStringLiteral("TARV Printer"), std::chrono::seconds(5));

    QCoro::Task<std::optional<QString>> read = store.read(QStringLiteral("personal_token"));
    QTRY_VERIFY(silentBus.hasPendingConnections());
    m_station->clock().advance(std::chrono::milliseconds(4999));
    QVERIFY(!read.isReady());
    m_station->clock().advance(std::chrono::milliseconds(1));
    QTRY_VERIFY(read.isReady());
    QCOMPARE(failureOf(std::move(read)),
             QStringLiteral("credential store did not answer within 5 s"));

    // The abandoned job ends when the bus goes away; the store then serves the next job, which
    // fails on its own (the fake clock stands still), and nothing touches the abandoned job.
    while (QLocalSocket *connection = silentBus.nextPendingConnection())
        delete connection;
    silentBus.close();
    const QString next = failureOf(store.read(QStringLiteral("personal_token")));
    QVERIFY2(next.startsWith(QLatin1String("The credential store could not")), qPrintable(next));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString faultFolder = qEnvironmentVariable(faultVariable);
    if (!faultFolder.isEmpty()) {
        CredentialStoreFaultTest faults(faultFolder);
        return QTest::qExec(&faults, argc, argv);
    }
    CredentialStorePluginTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "credential_store_plugin_test.moc"
