/*
 * Tests TokenHelper, PersonalToken and logout with a fake credential store and fake preferences
 * handed to the StationFixture, where reads, writes and removals can each be made to fail on
 * demand. Each test seeds the fakes, runs one operation to completion through awaitOutcome or
 * QCoro::waitFor, then checks the result together with the operations the fakes recorded. A
 * message handler collects log output into g_messages, so a test can check that a warning was
 * given and that none of it carries the token.
 */
#include "core/features/authentication/application/auth_service.h"
#include "core/features/authentication/data/repositories/auth_repository.h"
#include "core/features/home/domain/report_model.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/preferences/preferences.h"
#include "core/utils/personal_token.h"
#include "core/utils/token_helper.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "station_fixture.h"
#include "stored_value.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Global because qInstallMessageHandler accepts only a plain function, which cannot capture; init
// clears it so each test sees only its own messages.
QStringList g_messages;

// Keeps every message, whatever its type or context.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

} // namespace

// The stored sign-in's rules where a real store cannot fail on demand.
class TokenHelperRulesTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_store = std::make_shared<FakeCredentialStore>();
        m_preferences = std::make_shared<FakePreferences>();
        // The fakes go into the fixture before any TokenHelper is built, and the test keeps its
        // own handles to set failure flags and read what was stored.
        m_station->provide<CredentialStorePlugin>(m_store);
        m_station->provide<PreferencesPlugin>(m_preferences);
        g_messages.clear();
    }

    void cleanup()
    {
        // Restores Qt's default handler before the fixture goes, so later output is no longer
        // collected into g_messages.
        qInstallMessageHandler(nullptr);
        m_station.reset();
    }

    void personalTokenForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text"); // empty: a type error
        QTest::newRow("as issued")
            << QByteArray(R"({"token": "abc.DEF-123"})") << QStringLiteral("Bearer abc.DEF-123");
        // An empty string is still a string and gives "Bearer ", so the expected column is never
        // empty in a row that should parse.
        QTest::newRow("empty text counts")
            << QByteArray(R"({"token": ""})") << QStringLiteral("Bearer ");
        QTest::newRow("number") << QByteArray(R"({"token": 42})") << QString();
        QTest::newRow("null") << QByteArray(R"({"token": null})") << QString();
        // Only the "token" key is read: an object with only "access_token" throws, just as a
        // number or null does.
        QTest::newRow("missing") << QByteArray(R"({"access_token": "abc"})") << QString();
    }

    void personalTokenForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (text.isEmpty()) {
            // These rows expect PersonalTokenTypeError and check nothing else.
            QVERIFY_THROWS_EXCEPTION(PersonalTokenTypeError, PersonalToken::fromJson(object));
            return;
        }
        const PersonalToken token = PersonalToken::fromJson(object);
        QCOMPARE(token.toString(), text);
        // Round trip: toJson writes the value read from "token" under "access_token", so {"token":
        // "abc.DEF-123"} becomes {"access_token": "abc.DEF-123"}.
        QCOMPARE(token.toJson(),
                 (QJsonObject{{QStringLiteral("access_token"), object.value("token")}}));
    }

    // An earlier installation kept the token in the plain preference store: it is moved into
    // the protected store, and if that fails the station keeps working and loses nothing.
    void oldPreferenceEntry_data()
    {
        QTest::addColumn<bool>("storeRefusesWrites");
        QTest::newRow("moved") << false;
        QTest::newRow("store refuses, entry kept") << true;
    }

    void oldPreferenceEntry()
    {
        QFETCH(bool, storeRefusesWrites);
        const QString token = QStringLiteral("legacy-secret-7f3a");
        // The token sits only in the plain preferences; the protected store starts empty.
        m_preferences->stored.insert("personal_token", token);
        m_store->failWrites = storeRefusesWrites;
        // Installed just before retrieve, so only the messages of the move are captured.
        qInstallMessageHandler(captureMessage);

        const auto retrieved = awaitOutcome(TokenHelper().retrieve());
        QVERIFY2(!retrieved.failed(), qPrintable(retrieved.error.value_or(QString())));
        // Either way the caller gets the token back.
        QCOMPARE(retrieved.value->value().token(), token);
        // value() yields an empty string when the key is absent, so the refused row expects
        // nothing stored.
        QCOMPARE(m_store->items.value("personal_token"), storeRefusesWrites ? QString() : token);
        // The preference entry is removed only when the move succeeded, so a refused write loses
        // nothing.
        QCOMPARE(m_preferences->operations.contains("remove personal_token"), !storeRefusesWrites);
        QCOMPARE(QCoro::waitFor(storedValue<QString>(Preferences::instance(), "personal_token")),
                 storeRefusesWrites ? std::optional<QString>(token) : std::nullopt);
        // A refused move leaves at least one message and a successful one leaves none; no message
        // may contain the token text.
        QCOMPARE(g_messages.isEmpty(), !storeRefusesWrites);
        for (const QString &message : std::as_const(g_messages))
            QVERIFY2(!message.contains(token), qPrintable(message));
    }

    // A store that cannot be read is a failure, never "no token": that would sign the station
    // out and wipe its settings.
    void unreadableStoreIsNotAMissingToken()
    {
        m_store->failReads = true;
        // A legacy preference entry is present but must not be used as a fallback for the failed
        // read.
        m_preferences->stored.insert("personal_token", QStringLiteral("legacy"));
        const auto retrieved = awaitOutcome(TokenHelper().retrieve());
        QVERIFY(retrieved.failed());
        QVERIFY(retrieved.error->contains("could not read"));
        // After the failed read nothing else touches the store: no write and no removal.
        QCOMPARE(m_store->operations, QStringList{"read personal_token"});
    }

    void saveWaitsForEveryWriteThenReportsTheFailure()
    {
        m_store->failWrites = true;
        m_preferences->stored.insert("personal_token", QStringLiteral("legacy"));
        // The preferences hold a legacy entry while the store refuses the write of "fresh".
        const auto saved = awaitOutcome(TokenHelper().save(QStringLiteral("fresh")));
        QVERIFY(saved.failed());
        QVERIFY(saved.error->contains("could not write"));
        // The flag that went in with the token goes again: no sign-in without its token.
        QCOMPARE(m_preferences->operations,
                 (QStringList{"write is_authenticated", "remove personal_token",
                              "remove is_authenticated"}));
        // Reading back after the failed save reports no sign-in.
        QCOMPARE(QCoro::waitFor(TokenHelper().isLoggedOn()), false);
    }

    void cleanCredentialsNeverFails_data()
    {
        QTest::addColumn<bool>("keyringFails");
        QTest::addColumn<bool>("preferencesFail");
        QTest::newRow("credential store fails") << true << false;
        QTest::newRow("preference store fails") << false << true;
        QTest::newRow("both fail") << true << true;
    }

    void cleanCredentialsNeverFails()
    {
        QFETCH(bool, keyringFails);
        QFETCH(bool, preferencesFail);
        // Seeds a token, the sign-in flag and an unrelated printer setting, then makes removals,
        // writes or both fail according to the row.
        m_store->items.insert("personal_token", QStringLiteral("secret"));
        m_preferences->stored.insert("is_authenticated", true);
        m_preferences->stored.insert("printer_margin_top_key", QStringLiteral("12"));
        m_store->failRemovals = keyringFails;
        m_preferences->failWrites = preferencesFail;

        const auto cleaned = awaitOutcome(TokenHelper().cleanCredentials());
        QVERIFY2(!cleaned.failed(), qPrintable(cleaned.error.value_or(QString())));
        // The token stays in the store only in rows where its removal fails.
        QCOMPARE(m_store->items.contains("personal_token"), keyringFails);
        // Cleaning empties the whole preference store, the printer margin included, unless its
        // writes fail.
        QCOMPARE(m_preferences->stored.isEmpty(), !preferencesFail);
        // Whatever reached the disk, this run no longer sees the old sign-in.
        QCOMPARE(QCoro::waitFor(TokenHelper().isLoggedOn()), false);
    }

    // Logout wipes both stores and puts back exactly the cells of a running service.
    void logOutWipesTheStoresAndResetsTheServiceCells()
    {
        m_store->items.insert("personal_token", QStringLiteral("secret"));
        m_preferences->stored.insert("is_authenticated", true);
        m_preferences->stored.insert("printer_margin_top_key", QStringLiteral("12"));
        Ref &ref = m_station->ref();
        // The first four cells belong to the running service; the margin text and the printer URL
        // are set too, to show that logout leaves them alone.
        ref.set(serviceStartedProvider, true);
        ref.set(showLoggerButtonProvider, true);
        ref.set(lastSuccessTimeProvider, std::optional<QDateTime>(QDateTime::currentDateTime()));
        ref.set(reportListProvider, QList<Report>{Report().copyWith(true)});
        ref.read(topMarginControllerProvider)->setText(QStringLiteral("12"));
        ref.set(selectedPrinterUrlProvider, QStringLiteral("ipp://127.0.0.1/printers/office"));

        QCoro::waitFor(ref.read(authServiceProvider)->logOut());

        QCOMPARE(ref.read(serviceStartedProvider), false);
        QCOMPARE(ref.read(showLoggerButtonProvider), false);
        QCOMPARE(ref.read(lastSuccessTimeProvider), std::nullopt);
        QVERIFY(ref.read(reportListProvider).isEmpty());
        // The in-memory margin text and printer URL survive, though the margin's stored preference
        // is removed below.
        QCOMPARE(ref.read(topMarginControllerProvider)->text(), QStringLiteral("12"));
        QCOMPARE(ref.read(selectedPrinterUrlProvider),
                 QStringLiteral("ipp://127.0.0.1/printers/office"));
        // Polled rather than checked once, so the store's removal may land after logOut's task
        // completes.
        QTRY_VERIFY(m_store->items.isEmpty());
        QCOMPARE(
            QCoro::waitFor(storedValue<QString>(Preferences::instance(), "printer_margin_top_key")),
            std::nullopt);
        // The repository, read through its provider, also reports no sign-in.
        QCOMPARE(QCoro::waitFor(ref.read(authRepositoryProvider)->isLoggedIn()), false);
    }

private:
    std::unique_ptr<StationFixture> m_station;
    // Shared with the fixture, which hands them out as the plugins while the test flips their
    // failure flags.
    std::shared_ptr<FakeCredentialStore> m_store;
    std::shared_ptr<FakePreferences> m_preferences;
};

QTEST_GUILESS_MAIN(TokenHelperRulesTest)
#include "token_helper_rules_test.moc"
