// The service_simulator program itself: it prints its address and serves, keeps its tokens in a
// token file across a restart and refuses bad options.

#include "http_test_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Each test starts the built service_simulator executable from the SERVICE_SIMULATOR_PATH macro
// and talks to it over HTTP.
class SimulatorProgramTest final : public QObject
{
    Q_OBJECT

private slots:
    void programPrintsItsAddressAndServes();
    void programKeepsItsTokensAcrossARestart();
    void programRefusesBadOptions_data();
    void programRefusesBadOptions();
};

void SimulatorProgramTest::programPrintsItsAddressAndServes()
{
    QProcess program;
    // Keeping the channels separate means standard output holds only the listening line and the
    // request lines.
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(SERVICE_SIMULATOR_PATH),
                  {"--account", "会社:担当:pa:ss", "--demo", "0.05"});
    QVERIFY(program.waitForStarted());
    QByteArray output;
    static const QRegularExpression listening(
        QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)$)"),
        QRegularExpression::MultilineOption);
    // The comma expression appends any newly read output before each match, because the line may
    // arrive in pieces; the wait lasts at most 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput(),
                              listening.match(QString::fromUtf8(output)).hasMatch()),
                             20000);
    // The address line must be the very first thing the program prints.
    QVERIFY(output.startsWith("listening on "));
    HttpTestClient client(QUrl(listening.match(QString::fromUtf8(output)).captured(1)));

    // The token-file test below signs in with this login when no --account is given; here, with
    // --account, the same login is refused.
    QCOMPARE(client.logIn("demo", "operator", "demo1234").status, 401); // no default account
    const QString token = client.tokenFor("会社", "担当", "pa:ss");
    QVERIFY(!token.isEmpty());
    // QTRY_VERIFY repeats the request until the demo has added at least one report.
    QTRY_VERIFY(
        !client.get(QStringLiteral("/auth/latest-services?datetime=2000-01-01T00:00:00.000"), token)
             .json()
             .array()
             .isEmpty());

    // The rest of standard output is read after the kill so the request lines can be checked.
    program.kill();
    QVERIFY(program.waitForFinished());
    output += program.readAllStandardOutput();
    // Requests are printed as method and path, and neither the password nor the issued token may
    // appear.
    QVERIFY(output.contains("POST /auth/login"));
    QVERIFY(!output.contains("pa:ss"));
    QVERIFY(!output.contains(token.toUtf8()));
}

void SimulatorProgramTest::programRefusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Each row must make the program exit non-zero with a message on standard error, before it
    // ever prints a listening line.
    QTest::newRow("port not a number") << QStringList{"--port", "http"};
    QTest::newRow("account without password") << QStringList{"--account", "demo:operator"};
    QTest::newRow("demo interval 0") << QStringList{"--demo-interval", "0"};
}

void SimulatorProgramTest::programRefusesBadOptions()
{
    QFETCH(QStringList, arguments);

    QProcess program;
    program.start(QStringLiteral(SERVICE_SIMULATOR_PATH), arguments);
    // The program is given up to 20 seconds to exit on its own.
    QVERIFY(program.waitForFinished(20000));
    QVERIFY(program.exitCode() != 0);
    QVERIFY(!program.readAllStandardError().isEmpty());
    QVERIFY(!program.readAllStandardOutput().contains("listening on"));
}

// With a token file, a sign-in outlives the program: after a restart the token issued before it
// is still accepted, a revoked one is not, and the file is its user's only.
void SimulatorProgramTest::programKeepsItsTokensAcrossARestart()
{
    // The folder keeps the token file across both runs and removes it afterwards.
    QTemporaryDir folder;
    const QString tokenFile = folder.filePath(QStringLiteral("tokens"));
    QString token;
    QString revoked;
    // Run 0 signs in twice and revokes the second token. Run 1 is a new process on the same file
    // that must accept the first token and refuse the second.
    for (int run = 0; run < 2; ++run) {
        QProcess program;
        program.start(QStringLiteral(SERVICE_SIMULATOR_PATH), {"--token-file", tokenFile});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        static const QRegularExpression listening(
            QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)$)"),
            QRegularExpression::MultilineOption);
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput(),
                                  listening.match(QString::fromUtf8(output)).hasMatch()),
                                 20000);
        // The address is read again from each run's output, since the options set no port.
        HttpTestClient client(QUrl(listening.match(QString::fromUtf8(output)).captured(1)));
        const QString latest =
            QStringLiteral("/auth/latest-services?datetime=2000-01-01T00:00:00.000");
        if (run == 0) {
            token = client.tokenFor("demo", "operator", "demo1234");
            // This second login must yield a different token, or the check in run 1 would refuse
            // the kept token as well.
            revoked = client.tokenFor("demo", "operator", "demo1234");
            QCOMPARE(client
                         .postJson(QStringLiteral("/_control/tokens/revoke"),
                                   QJsonDocument(QJsonObject{{"access_token", revoked}}))
                         .status,
                     200);
            // Every permission bit other than read and write for the file's owner must be clear.
            QCOMPARE(QFile(tokenFile).permissions() & ~(QFile::ReadUser | QFile::WriteUser |
                                                        QFile::ReadOwner | QFile::WriteOwner),
                     QFile::Permissions());
        } else {
            QCOMPARE(client.get(latest, token).status, 200);
            QCOMPARE(client.get(latest, revoked).status, 401);
        }
        // kill ends the process at once, with no chance to write on exit, so the tokens must
        // already be in the file.
        program.kill();
        QVERIFY(program.waitForFinished());
    }
}

QTEST_MAIN(SimulatorProgramTest)
#include "simulator_program_test.moc"
