// The login screen driven through its widgets against the service simulator over real HTTP.
#include "core/features/authentication/presentation/pages/auth_controller.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/clock/fake_clock.h"
#include "core/platform/error_reporting/sentry_client.h"
#include "core/platform/l10n/localization.h"
#include "core/utils/snackbar.h"
#include "ui/my_app.h"
#include "ui/platform/navigation/error_details_dialog.h"
#include "ui/platform/navigation/navigator.h"
#include "ui/platform/navigation/notice_host.h"

#include "fake_connectivity.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "service_simulator.h"
#include "station_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Company id and password hold non-ASCII text and the form characters &, = and +, so sign-in works
// only if the form body is percent-encoded; the request check in the granted-login case depends on
// this.
const SimulatedAccount account{QStringLiteral("会社&A=1+"), QStringLiteral("operator"),
                               QStringLiteral("pässwörd&x=y+z")};
// Resolved by the fake connectivity in init and passed in the station configuration.
const QString testHost = QStringLiteral("connectivity.test");
} // namespace

class LogInPageTest final : public QObject
{
    Q_OBJECT

private:
    ServiceSimulator m_simulator;
    // Error reports go to an endpoint that never answers, so they stay countable as pending.
    QTcpServer m_ingest;
    std::shared_ptr<FakeClock> m_clock;
    std::shared_ptr<FakePreferences> m_preferences;
    std::shared_ptr<FakeCredentialStore> m_credentials;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    // Rebuilt in init after the clock, so each case starts from a new station and fake clock.
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<AppRoot> m_root;

    Navigator *navigator() const { return m_root->app()->navigator(); }
    // Logs the missing name but still returns null; callers that dereference the result will crash
    // on a wrong name.
    template <class W> W *find(const QString &name) const
    {
        W *widget = m_root->findChild<W *>(name);
        if (!widget)
            qWarning() << "no widget" << name;
        return widget;
    }
    QPushButton *button() const { return find<QPushButton>("logInButton"); }
    // Counts reports still waiting to be sent; since the ingest endpoint never answers, this
    // equals the number of errors reported in the case.
    int reportedErrors() const { return SentryClient::instance().pendingEventCount(); }
    int loginRequests() const
    {
        int count = 0;
        // Adding the comparison counts matches, so only sign-in requests are counted, not other
        // traffic to the simulator.
        for (const RecordedRequest &request : m_simulator.requests())
            count += request.path == QLatin1String("/auth/login");
        return count;
    }
    QString shownNotice() const
    {
        QWidget *notice = m_root->app()->noticeHost()->currentNotice();
        // Dereferences the message label directly, so every notice shown is expected to contain
        // one.
        return notice ? notice->findChild<QLabel *>("snackbarMessage")->text() : QString();
    }
    // Typed as an input method commits text, so any script arrives as the operator types it.
    void typeInto(const QString &name, const QString &text)
    {
        // Committing the text through an input-method event makes it arrive as typed text,
        // non-ASCII included.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(find<QLineEdit>(name), &event);
    }
    void type(const QString &company, const QString &user, const QString &password)
    {
        typeInto("companyIdInput", company);
        typeInto("userIdInput", user);
        typeInto("passwordInput", password);
    }
    // The state of a failed sign-in: no token, no stored user or authentication flag, and only the
    // login route on the stack.
    void nothingStored() const
    {
        QVERIFY(m_credentials->items.isEmpty());
        QVERIFY(!m_preferences->stored.contains("user_info_list"));
        QVERIFY(!m_preferences->stored.contains("is_authenticated"));
        QCOMPARE(navigator()->routeNames(), QStringList{"/login"});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_simulator.listen());
        m_simulator.addAccount(account);
        // Accepts connections on a local port but never replies; init points the error reporter at
        // this port.
        QVERIFY(m_ingest.listen(QHostAddress::LocalHost));
    }

    void init()
    {
        SentryOptions options;
        // A DSN aimed at the silent ingest server, so reports stay pending instead of leaving the
        // machine.
        options.dsn =
            QString("http://key@127.0.0.1:" + QString::number(m_ingest.serverPort()) + "/1");
        SentryClient::instance().start(options);
        // The reporter is a shared instance, so the user and breadcrumbs left by an earlier
        // sign-in are cleared here.
        SentryClient::instance().configureScope([](SentryScope &scope) {
            scope.setUser(std::nullopt);
            scope.clearBreadcrumbs();
        });
        m_simulator.clearRequests();
        m_clock = std::make_shared<FakeClock>();
        m_station = std::make_unique<StationFixture>(m_clock);
        m_station->configure(QString("BASE_URL=" + m_simulator.baseUrl().toString() +
                                     "\nAPP_ENV=test\nCONNECTIVITY_TEST_HOST=" + testHost));
        m_station->provide<PackageInfoPlugin>(std::make_shared<FakePackageInfo>());
        m_station->provide<PrintingPlugin>(std::make_shared<FakePrinting>());
        m_preferences = std::make_shared<FakePreferences>();
        m_credentials = std::make_shared<FakeCredentialStore>();
        m_connectivity = std::make_shared<FakeConnectivity>();
        // Both hosts resolve, so the connectivity check passes unless a case changes the
        // connection kinds.
        m_connectivity->resolve("127.0.0.1");
        m_connectivity->resolve(testHost);
        m_station->provide<PreferencesPlugin>(m_preferences);
        m_station->provide<CredentialStorePlugin>(m_credentials);
        m_station->provide<ConnectivityPlugin>(m_connectivity);
        // Set before the root is built, so the screen starts in English and the translate()
        // expectations match.
        QCoro::waitFor(Localization::instance().setLocale("en_US"));
        m_root = std::make_unique<AppRoot>();
        m_root->resize(1000, 600);
        m_root->show();
        navigator()->pushNamedAndRemoveAll("/login");
        // The route change is asynchronous; cases begin only once the login button is on screen.
        QTRY_VERIFY(button() && button()->isVisible());
    }

    void cleanup()
    {
        // The notice is dismissed before the root is destroyed, so a notice from one case cannot
        // appear in the next.
        dismissCurrentSnackbar();
        m_root.reset();
        m_station.reset();
    }

    void emptyInputsAreRequiredAndNothingIsSent()
    {
        const QStringList errors{"companyIdError", "userIdError", "passwordError"};
        QTest::mouseClick(button(), Qt::LeftButton);
        for (const QString &name : errors) {
            QVERIFY2(find<QLabel>(name)->isVisible(), qPrintable(name));
            // Each of the three error labels shows the same required-field message.
            QCOMPARE(find<QLabel>(name)->text(), translate("error.required"));
        }
        // Spaces are a text; validation runs on press only, so typing leaves the messages up.
        type(" ", "", "");
        QVERIFY(find<QLabel>("companyIdError")->isVisible());
        QTest::mouseClick(button(), Qt::LeftButton);
        // After a press with a single space, the company id counts as filled while the user id is
        // still required.
        QVERIFY(!find<QLabel>("companyIdError")->isVisible());
        QVERIFY(find<QLabel>("userIdError")->isVisible());
        // Gives a request time to go out that shouldn't, before checking that none was sent.
        QTest::qWait(100);
        QCOMPARE(loginRequests(), 0);
    }

    void failuresEndInTheirNotice_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status"); // 0: the simulator's own answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("messageKey");
        QTest::addColumn<QStringList>("details"); // empty: a notice without details

        const QByteArray html = "<html><body>Unauthorized</body></html>";
        // One character more than the shown limit: the details keep 1000 characters and then the
        // truncation marker.
        const QByteArray longBody = QByteArray(1001, 'x');
        QTest::newRow("wrong credentials")
            << "wrong" << 0 << QByteArray() << "error.wrong_credentials" << QStringList();
        QTest::newRow("401 with HTML")
            << account.password << 401 << html << "error.occurred"
            << QStringList{"\nStatus code: 401\n", QString("Response body: " + html)};
        QTest::newRow("500") << account.password << 500 << QByteArray() << "error.occurred"
                             << QStringList{"\nStatus code: 500\n", "Simulated failure.",
                                            "\n\nException: Exception: No access token"};
        QTest::newRow("error object")
            << account.password << 400 << QByteArray(R"({"error":"bad"})") << "error.occurred"
            << QStringList{"\n\nException: Exception: 400\n\nStack trace:\n"};
        QTest::newRow("200 without a token") << account.password << 200 << QByteArray("{}")
                                             << "error.occurred" << QStringList{"Status code: 200"};
        QTest::newRow("token not text")
            << account.password << 200 << QByteArray(R"({"access_token": 7})") << "error.occurred"
            << QStringList{"Status code: 200"};
        QTest::newRow("1001 characters")
            << account.password << 502 << longBody << "error.occurred"
            << QStringList{QString("Response body: " + QString(1000, 'x') +
                                   "… (truncated)\n\nException: ")};
    }

    void failuresEndInTheirNotice()
    {
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, messageKey);
        QFETCH(QStringList, details);
        // A status of 0 injects no fault, so the simulator judges the credentials itself.
        if (status) {
            Fault fault;
            fault.status = status;
            // An empty body column leaves the fault's body unset.
            if (!body.isEmpty())
                fault.body = body;
            m_simulator.injectFault(SimulatedRoute::Login, fault);
        }
        type(account.companyId, account.userId, password);
        QTest::mouseClick(button(), Qt::LeftButton);
        // The notice appears asynchronously; the button's label then returns from the busy state.
        QTRY_COMPARE(shownNotice(), translate(messageKey));
        QTRY_COMPARE(button()->text(), translate("auth.login.button"));
        nothingStored();
        QCOMPARE(loginRequests(), 1);

        auto *viewDetails = m_root->findChild<QPushButton *>("snackbarAction");
        // Rejected credentials show a notice without a details action, and nothing is reported.
        if (details.isEmpty()) {
            QVERIFY(!viewDetails || !viewDetails->isVisible());
            QCOMPARE(reportedErrors(), 0);
            return;
        }
        QCOMPARE(reportedErrors(), 1);
        QVERIFY(viewDetails);
        QTest::mouseClick(viewDetails, Qt::LeftButton);
        ErrorDetailsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_root->window()->findChild<ErrorDetailsDialog *>()));
        const QString text = dialog->details();
        // Details begin with the fake clock's time and the platform, so the text is predictable.
        QVERIFY2(text.startsWith(QString("Time: 2024-05-01T09:00:00.000\nPlatform: " +
                                         QSysInfo::productType())),
                 qPrintable(text));
        QVERIFY(
            text.contains(QString("\nURL: " + m_simulator.baseUrl().toString() + "/auth/login\n")));
        for (const QString &fragment : details)
            QVERIFY2(text.contains(fragment), qPrintable(text));
        // The typed password must never appear in details that can be copied.
        QVERIFY(!text.contains(account.password));
        if (status == 502)
            QVERIFY(!text.contains(QString(1001, 'x')));
        QTest::mouseClick(dialog->findChild<QPushButton *>("copyButton"), Qt::LeftButton);
        // The copy button puts exactly the shown details on the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), text);
        dialog->reject();
    }

    // A missing or locked keyring: the server grants the login, but without its stored token the
    // station could never fetch. The sign-in fails in front of the operator, with the details.
    void aTokenTheKeyringCannotStoreFailsTheSignIn()
    {
        // The server accepts the credentials, but storing the returned token fails.
        m_credentials->failWrites = true;
        type(account.companyId, account.userId, account.password);
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_COMPARE(shownNotice(), translate("error.occurred"));
        QTRY_COMPARE(button()->text(), translate("auth.login.button"));
        nothingStored();
        QCOMPARE(reportedErrors(), 1);

        QTest::mouseClick(m_root->findChild<QPushButton *>("snackbarAction"), Qt::LeftButton);
        ErrorDetailsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_root->window()->findChild<ErrorDetailsDialog *>()));
        const QString text = dialog->details();
        QVERIFY2(text.contains("\nStatus code: 200\n"), qPrintable(text));
        QVERIFY2(text.contains("Exception: Exception: The sign-in token could not be stored: The "
                               "credential store could not write: it is locked"),
                 qPrintable(text));
        // The answer holds the token: its body is not shown.
        QVERIFY2(!text.contains("access_token"), qPrintable(text));
        QVERIFY(!text.contains(account.password));
        dialog->reject();
    }

    // The failure's details are written while the window goes on (their stack frames come from a
    // helper program): the login screen may be gone meanwhile, here replaced by a new one. The
    // sign-in runs to its end and its notice shows; the new screen's own state is untouched.
    void aSignInOutlivesItsScreen()
    {
        Fault fault;
        fault.status = 500;
        m_simulator.injectFault(SimulatedRoute::Login, fault);
        type(account.companyId, account.userId, account.password);
        QTest::mouseClick(button(), Qt::LeftButton);
        // Waits until the request is under way, so the screen is replaced while the sign-in is
        // still running.
        QTRY_COMPARE(loginRequests(), 1);
        QPointer<QWidget> firstScreen = m_root->findChild<QWidget *>("logInPage");
        navigator()->pushNamedAndRemoveAll("/login");
        // The QPointer is nulled when the first screen is destroyed, which proves it is gone
        // before the failure lands.
        QTRY_VERIFY(!firstScreen);

        QTRY_COMPARE(shownNotice(), translate("error.occurred"));
        QTRY_COMPARE(reportedErrors(), 1);
        // The new screen's button is enabled and not busy, so the old sign-in's state did not leak
        // into it.
        QVERIFY(button() && button()->isEnabled());
        QCOMPARE(button()->text(), translate("auth.login.button"));
        nothingStored();
    }

    void withoutNetworkOnlyTheDialogShows()
    {
        // Reporting no connection makes the check fail before any request is made.
        m_connectivity->kinds = {ConnectionKind::None};
        type(account.companyId, account.userId, account.password);
        QTest::mouseClick(button(), Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_root->window()->findChild<QDialog *>("noInternetDialog")));
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(),
                 translate("error.no_internet"));
        QCOMPARE(dialog->findChild<QLabel *>("dialogBody")->text(),
                 translate("error.no_internet_try_again"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("noInternetCloseButton"),
                          Qt::LeftButton);
        // Closing the dialog leaves no dialog open; the request count below shows that nothing was
        // sent.
        QTRY_VERIFY(navigator()->openDialogs().isEmpty());
        QTest::qWait(100);
        QCOMPARE(loginRequests(), 0);
        QCOMPARE(button()->text(), translate("auth.login.button"));
        nothingStored();
    }

    void aGrantedLoginSignsTheStationInOnce()
    {
        Fault slow;
        // Delaying the answer by 300 ms keeps the busy state visible long enough to press again.
        slow.delay = 300ms;
        m_simulator.injectFault(SimulatedRoute::Login, slow);
        type(account.companyId, account.userId, account.password);
        QCOMPARE(find<QLineEdit>("passwordInput")->echoMode(), QLineEdit::Password);
        QTest::mouseClick(button(), Qt::LeftButton);
        // The busy label confirms the sign-in is running before the repeated press and Enter are
        // tried.
        QTRY_COMPARE(button()->text(), QStringLiteral("• • •"));
        // Pressing again, and Enter in an input, while the login runs change nothing.
        QTest::mouseClick(button(), Qt::LeftButton);
        QTest::keyClick(find<QLineEdit>("passwordInput"), Qt::Key_Return);

        // The home route replaces the login route, and the single request shows the extra presses
        // were ignored.
        QTRY_COMPARE(navigator()->routeNames(), QStringList{"/home"});
        QCOMPARE(loginRequests(), 1);
        QTRY_VERIFY(m_credentials->items.contains("personal_token"));
        QVERIFY(!m_credentials->items.value("personal_token").isEmpty());
        QCOMPARE(m_preferences->stored.value("is_authenticated").toBool(), true);
        QCOMPARE(m_preferences->stored.value("user_info_list").toStringList(),
                 (QStringList{account.companyId, account.userId}));
        Ref ref(CellContainer::current());
        // The username cell holds the user id after sign-in.
        QCOMPARE(ref.read(usernameProvider), std::optional<QString>(account.userId));
        const SentryScope &scope = SentryClient::instance().scope();
        QVERIFY(scope.user());
        QCOMPARE(scope.user()->id, account.companyId);
        QCOMPARE(scope.user()->username, account.userId);
        // The first breadcrumb comes from the sign-in, since init cleared the earlier ones.
        QCOMPARE(scope.breadcrumbs().first().message,
                 QStringLiteral("User logging in from server"));
        QCOMPARE(reportedErrors(), 0);
        // The body is a UTF-8 form with only the login's own headers.
        const RecordedRequest request = m_simulator.requests().first();
        QCOMPARE(request.header("Content-Type"),
                 QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QVERIFY(request.header("Authorization").isEmpty());
        QVERIFY(request.header("Content-Language").isEmpty());
        // The company id is sent as trazely_id in UTF-8, percent-encoded: its two Japanese
        // characters become %E4%BC%9A%E7%A4%BE, and &, = and + become %26, %3D and %2B.
        QVERIFY(
            request.body.startsWith("trazely_id=%E4%BC%9A%E7%A4%BE%26A%3D1%2B&user_id=operator&"));
    }

    void theLanguageSwitchRelabelsTheScreen()
    {
        // A press with empty inputs makes the error labels show text, so their relabelling can be
        // checked.
        QTest::mouseClick(button(), Qt::LeftButton);
        const QString english = translate("general.company_id");
        // Japanese first and English last, so the loop ends in English and the checks after it
        // hold.
        for (const QString segment : {"languageJapaneseButton", "languageEnglishButton"}) {
            QSignalSpy changed(&Localization::instance(), &Localization::localeChanged);
            QTest::mouseClick(find<QPushButton>(segment), Qt::LeftButton);
            QTRY_COMPARE(changed.count(), 1);
            QCOMPARE(find<QLabel>("companyIdLabel")->text(), translate("general.company_id"));
            // The label equals the English text only after the English segment, which proves the
            // Japanese press really relabelled it.
            QCOMPARE(find<QLabel>("companyIdLabel")->text() == english,
                     segment == "languageEnglishButton");
            QCOMPARE(find<QLineEdit>("companyIdInput")->accessibleName(),
                     translate("general.company_id"));
            QCOMPARE(find<QLabel>("passwordError")->text(), translate("error.required"));
            QCOMPARE(button()->text(), translate("auth.login.button"));
        }
        QCOMPARE(Localization::instance().localeName(), QStringLiteral("en_US"));
        // The last press stored English as {"false", "true"}.
        QCOMPARE(m_preferences->stored.value("language_bool").toStringList(),
                 (QStringList{"false", "true"}));
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("TARV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("TARV_SCREENSHOT_DIR names the folder the login screenshots are written to");
        m_credentials->items.clear();
        Ref ref(CellContainer::current());
        // A fixed version text keeps the screenshots the same from run to run.
        ref.set(appVersionProvider, QStringLiteral("1.4.2.17 [staging]"));
        for (const QString &locale : {QStringLiteral("ja_JP"), QStringLiteral("en_US")}) {
            // Through the switch, so its highlighted segment matches the language shown.
            QSignalSpy changed(&Localization::instance(), &Localization::localeChanged);
            QTest::mouseClick(find<QPushButton>(locale == "ja_JP" ? "languageJapaneseButton"
                                                                  : "languageEnglishButton"),
                              Qt::LeftButton);
            QTRY_COMPARE(changed.count(), 1);
            // At the window's smallest size and at its default size.
            for (const QSize size : {QSize(800, 550), QSize(1000, 600)}) {
                m_root->resize(size);
                // Gives the layout time to settle at the new size before the grab.
                QTest::qWait(50);
                // For example, Japanese at the smallest size is saved as login-ja-800x550.png.
                const QString name = QStringLiteral("login-%1-%2x%3.png")
                                         .arg(locale.left(2))
                                         .arg(size.width())
                                         .arg(size.height());
                QVERIFY(m_root->grab().save(folder + "/" + name));
            }
        }
    }
};

QTEST_MAIN(LogInPageTest)
#include "login_page_test.moc"
