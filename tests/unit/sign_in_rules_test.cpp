// The login's form body and the details text of its failures.
#include "core/features/authentication/data/repositories/auth_repository.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/l10n/localization.h"
#include "core/utils/sentry_helper.h"
#include "core/utils/token_helper.h"

#include "await_outcome.h"
#include "station_fixture.h"

#include <QSysInfo>
#include <QTest>
#include <QUrlQuery>

// Checks the login form's encoding, the exact details text built for a failed login, and how logIn
// ends without a base URL and before any configuration is loaded.
class SignInRulesTest final : public QObject
{
    Q_OBJECT

private:
    // Optional so that the fixture is built in initTestCase and torn down in cleanupTestCase,
    // lasting across every test in between.
    std::optional<StationFixture> m_station;

    // Each call builds a new repository over the shared SentryHelper instance and a fresh
    // TokenHelper.
    std::shared_ptr<AuthRepository> repository() const
    {
        return std::make_shared<AuthRepository>(SentryHelper::instance(),
                                                std::make_shared<TokenHelper>());
    }
    // Built from the same QSysInfo calls as the expectation needs, so it matches whichever machine
    // runs the test.
    QString platformLine() const
    {
        return QString("\nPlatform: " + QSysInfo::productType() + " " + QSysInfo::productVersion());
    }

private slots:
    void initTestCase() { m_station.emplace(); }
    void cleanupTestCase() { m_station.reset(); }

    void theFormCarriesEveryCharacterAsTyped_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("plain") << "acme"
                               << "secret"
                               << QByteArray("trazely_id=acme&user_id=u&password=secret");
        // '&', '=', '+' and space become %26, %3D, %2B and %20, space not '+', so no field can
        // split or change another.
        QTest::newRow("delimiters")
            << "a&b=c"
            << "p+q r" << QByteArray("trazely_id=a%26b%3Dc&user_id=u&password=p%2Bq%20r");
        // Non-ASCII text goes out as percent-escaped UTF-8, and a typed '%' becomes %25.
        QTest::newRow("non-ASCII")
            << "会社"
            << "ü%" << QByteArray("trazely_id=%E4%BC%9A%E7%A4%BE&user_id=u&password=%C3%BC%25");
        QTest::newRow("empty") << ""
                               << "" << QByteArray("trazely_id=&user_id=u&password=");
    }

    void theFormCarriesEveryCharacterAsTyped()
    {
        QFETCH(QString, company);
        QFETCH(QString, password);
        QFETCH(QByteArray, body);
        QCOMPARE(auth_repository_detail::loginFormBody(company, "u", password), body);
        // And it decodes back to the same fields.
        const QUrlQuery decoded(QString::fromLatin1(body));
        QCOMPARE(decoded.queryItemValue("trazely_id", QUrl::FullyDecoded), company);
        QCOMPARE(decoded.queryItemValue("password", QUrl::FullyDecoded), password);
    }

    void theDetailsTextHasItsExactShape_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shownBody");
        QTest::newRow("no answer") << false << QByteArray() << "(no response)";
        QTest::newRow("short") << true << QByteArray("{\"message\":\"x\"}")
                               << "{\"message\":\"x\"}";
        // The limit is 1000: exactly 1000 characters are shown whole, and 1001 are cut to 1000
        // with the marker appended.
        QTest::newRow("exactly 1000") << true << QByteArray(1000, 'a') << QString(1000, 'a');
        QTest::newRow("1001") << true << QByteArray(1001, 'a')
                              << QString(QString(1000, 'a') + "… (truncated)");
        // An invalid byte is shown as U+FFFD and not dropped.
        QTest::newRow("malformed UTF-8") << true << QByteArray("ok\xff") << "ok\uFFFD";
        QTest::newRow("token in the answer")
            << true << QByteArray("{\"error\":\"x\",\"access_token\":\"abc.def\"}")
            << "{\"error\":\"x\",\"access_token\":\"[Filtered]\"}";
        // Filtered before the cut: no first characters of the token are left at the end.
        QTest::newRow("token at the cut")
            << true << QByteArray(QByteArray(990, 'a') + "\"token\":\"0123456789\"")
            << QString(QString(990, 'a') + "\"token\":\"[… (truncated)");
        // Length is counted in UTF-16 units: 999 letters and a character outside the BMP.
        QTest::newRow("cut inside a pair")
            << true << QByteArray(QByteArray(999, 'a') + "\xF0\x9F\x98\x80")
            << QString(QString(999, 'a') + QChar(0xD83D) + "… (truncated)");
    }

    void theDetailsTextHasItsExactShape()
    {
        QFETCH(bool, answered);
        QFETCH(QByteArray, body);
        QFETCH(QString, shownBody);
        std::optional<ApiResponse> answer;
        if (answered)
            answer = ApiResponse{500, body, {}};
        // The exception's message "500" shows up as "Exception: 500" after the "Exception: "
        // label.
        const auto error = std::make_exception_ptr(LoginFailedError("500"));
        const QString details =
            repository()->_buildErrorDetails("http://h/auth/login", answer, error, {});
        // Without an answer, the status line uses the same placeholder as the missing body.
        const QString status = answered ? "500" : "(no response)";
        // The Time line is compared exactly, so the clock that _buildErrorDetails reads has to be
        // fixed while this runs; the empty last argument leaves the stack trace empty.
        QCOMPARE(details, QString("Time: 2024-05-01T09:00:00.000" + platformLine() +
                                  "\nURL: http://h/auth/login\nStatus code: " + status +
                                  "\nResponse body: " + shownBody +
                                  "\n\nException: Exception: 500\n\nStack trace:\n"));
    }

    void withoutBaseUrlTheLoginEndsInANoticeWithDetails()
    {
        // Only APP_ENV is set, so no base URL is configured.
        m_station->configure("APP_ENV=test");
        const auto outcome = awaitOutcome(repository()->logIn("c", "u", "hunter2"));
        // A missing base URL ends the login with a notice returned as a value, not as a failed
        // outcome.
        QVERIFY(!outcome.failed());
        const std::optional<SnackbarInfo> notice = *outcome.value;
        QVERIFY(notice);
        QCOMPARE(notice->message, translate("error.occurred"));
        QVERIFY(notice->details);
        const QString details = *notice->details;
        // The URL is the bare path because no base URL is prefixed, and no request is made, so
        // status and body are placeholders.
        QVERIFY2(details.contains("\nURL: /auth/login\nStatus code: (no response)\nResponse body: "
                                  "(no response)\n\nException: Exception: BASE_URL is not set\n"),
                 qPrintable(details));
        // The typed password must never reach the details text.
        QVERIFY(!details.contains("hunter2"));
    }

    void beforeTheConfigurationIsLoadedTheLoginFails()
    {
        // With the configuration cleared, logIn fails outright instead of returning a notice.
        DotEnv::instance().clear();
        const auto outcome = awaitOutcome(repository()->logIn("c", "u", "p"));
        QVERIFY(outcome.failed());
    }
};

QTEST_GUILESS_MAIN(SignInRulesTest)
#include "sign_in_rules_test.moc"
