/*
 * Tests TokenHelper against a real keyring store and a preference file in a temporary folder, both
 * provided to a StationFixture before each case. The cases check that a saved token is read back
 * as a bearer credential and lives only in the keyring, and that a save started without waiting is
 * seen by the next read. They also check that a token left in the preference file is moved into
 * the keyring on first retrieve, and that cleanCredentials empties both stores. Each TokenHelper
 * is made fresh, so what it returns comes from the stores, not from the helper.
 */
#include "core/platform/async/unawaited.h"
#include "core/platform/preferences/preferences.h"
#include "core/utils/token_helper.h"
#include "settings_preferences.h"

#include "station_fixture.h"
#include "test_services.h"

#ifndef Q_MOC_RUN // moc cannot parse <coroutine>, which the keychain header includes
#include "keychain_credential_store.h"
#include "stored_value.h"
#endif

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The stored sign-in on the real stores: the throwaway keyring over the Secret Service and a
// preference file of its own.
class TokenHelperTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TARV_REQUIRE_SERVICE(missingKeyring());
        QVERIFY(m_dir.isValid());
        // A service name of its own: other tests may use the same keyring at the same time.
        m_keyring = std::make_shared<KeychainCredentialStore>(
            QStringLiteral("TARV Printer token helper test"));
        // The keyring outlives the temporary folder, so a token from an earlier case or run is
        // removed first.
        QCoro::waitFor(m_keyring->remove(tokenKey()));
        // m_dir lives as long as the test object, so the preference file from the previous case is
        // removed.
        QFile::remove(preferencesPath());
        // The keyring's time limit runs on the real clock.
        m_station = std::make_unique<StationFixture>(std::make_shared<RealClock>());
        // Registers both stores with the fixture for the TokenHelper instances made in each case.
        m_station->provide<CredentialStorePlugin>(m_keyring);
        m_station->provide<PreferencesPlugin>(
            std::make_shared<SettingsPreferences>(preferencesPath()));
    }

    void cleanup()
    {
        // m_keyring is unset when init stopped before creating it.
        if (m_keyring)
            QCoro::waitFor(m_keyring->remove(tokenKey()));
        m_station.reset();
    }

    void savedSignInLivesInTheKeyringOnly()
    {
        TokenHelper helper;
        // Before any save: not signed in, and retrieve yields nothing.
        QCOMPARE(QCoro::waitFor(helper.isLoggedOn()), false);
        QVERIFY(!QCoro::waitFor(helper.retrieve()));

        // An old plain entry sits in the file before the save; the save must leave it gone.
        writeEarlierInstallation({{"personal_token", QStringLiteral("left-by-an-old-version")}});
        const QString token = QStringLiteral("eyJhbGciOi.issued-at-login_9");
        QCoro::waitFor(helper.save(token));

        QCOMPARE(QCoro::waitFor(TokenHelper().isLoggedOn()), true);
        const auto retrieved = QCoro::waitFor(TokenHelper().retrieve());
        QVERIFY(retrieved);
        // The string form is the token prefixed with "Bearer ".
        QCOMPARE(retrieved->toString(), QString("Bearer " + token));
        QCOMPARE(QCoro::waitFor(m_keyring->read(tokenKey())), token);
        // A new store on the same path reads back what is on disk.
        const QVariantMap onDisk = QCoro::waitFor(SettingsPreferences(preferencesPath()).loadAll());
        QCOMPARE(onDisk.value("is_authenticated"), QVariant(true));
        QVERIFY(!onDisk.contains("personal_token"));
        // Checks the raw bytes too, so the token under any key fails the case.
        QVERIFY(!fileText().contains(token.toUtf8()));
    }

    // The login starts the save without waiting and the next request reads the token at once.
    void saveStartedWithoutWaitingIsSeenByTheNextRead()
    {
        QCoro::waitFor(TokenHelper().save(QStringLiteral("first")));
        // The read right after must return "second", not "first", though this save was not
        // awaited.
        unawaited(TokenHelper().save(QStringLiteral("second")), "saving the token");
        const auto retrieved = QCoro::waitFor(TokenHelper().retrieve());
        QVERIFY(retrieved);
        QCOMPARE(retrieved->token(), QStringLiteral("second"));
    }

    void oldEntryIsMovedIntoTheKeyring()
    {
        const QString token = QStringLiteral("kept-in-plain-preferences");
        // Both entries as an earlier version left them in the preference file.
        writeEarlierInstallation({{"personal_token", token}, {"is_authenticated", true}});

        const auto retrieved = QCoro::waitFor(TokenHelper().retrieve());
        QVERIFY(retrieved);
        QCOMPARE(retrieved->token(), token);
        // After the retrieve, the keyring holds the token and the file no longer does: it was
        // moved, not copied.
        QCOMPARE(QCoro::waitFor(m_keyring->read(tokenKey())), token);
        QVERIFY(!fileText().contains(token.toUtf8()));
        // A second retrieve now finds the token in the keyring.
        QCOMPARE(QCoro::waitFor(TokenHelper().retrieve())->token(), token);
        QCOMPARE(QCoro::waitFor(TokenHelper().isLoggedOn()), true);
    }

    void cleanCredentialsWipesBothStores()
    {
        QCoro::waitFor(TokenHelper().save(QStringLiteral("to-be-wiped")));
        auto &preferences = Preferences::instance();
        // Entries unrelated to sign-in, so the check below shows that the whole preference file is
        // emptied, not only the sign-in keys.
        QCoro::waitFor(preferences.setString("printer_margin_top_key", "12"));
        QCoro::waitFor(preferences.setStringList("language_bool", {"false", "true"}));
        QCoro::waitFor(preferences.setString("locale", "en_US"));

        QCoro::waitFor(TokenHelper().cleanCredentials());

        QCOMPARE(QCoro::waitFor(TokenHelper().isLoggedOn()), false);
        QVERIFY(!QCoro::waitFor(TokenHelper().retrieve()));
        QCOMPARE(QCoro::waitFor(m_keyring->read(tokenKey())), std::nullopt);
        QCOMPARE(QCoro::waitFor(storedValue<QString>(preferences, "printer_margin_top_key")),
                 std::nullopt);
        QVERIFY(QCoro::waitFor(SettingsPreferences(preferencesPath()).loadAll()).isEmpty());
    }

private:
    // The same key the earlier version used in the preference file.
    static QString tokenKey() { return QStringLiteral("personal_token"); }
    QString preferencesPath() const { return m_dir.filePath("preferences.ini"); }

    QByteArray fileText() const
    {
        QFile file(preferencesPath());
        // A missing file reads as empty bytes, so a token check on it passes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What an earlier version of the station left in the preference file.
    void writeEarlierInstallation(const QVariantMap &entries)
    {
        SettingsPreferences earlier(preferencesPath());
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            QCoro::waitFor(earlier.write(entry.key(), entry.value()));
    }

    QTemporaryDir m_dir;
    // Shared with the fixture, and kept here so cleanup can remove the token.
    std::shared_ptr<KeychainCredentialStore> m_keyring;
    std::unique_ptr<StationFixture> m_station;
};

QTEST_GUILESS_MAIN(TokenHelperTest)
#include "token_helper_test.moc"
