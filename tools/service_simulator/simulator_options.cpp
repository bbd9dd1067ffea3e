/*
 * Turns the command line into SimulatorOptions. withDemoInterval first rewrites "--demo N" as
 * "--demo-interval N", then QCommandLineParser reads the options. Each value is checked in turn,
 * and the first problem is returned as text. When no --account is given, accounts stays empty, and
 * the header says the demo account is then used.
 */
#include "simulator_options.h"

#include <QCommandLineParser>

namespace {

constexpr double kDefaultDemoIntervalSeconds = 10;

// "--demo 5" reads as "--demo-interval 5": the interval after --demo is optional.
QStringList withDemoInterval(QStringList arguments)
{
    // Starts at 1 to skip the program name and stops one short of the end, so i + 1 is always
    // valid. ["prog", "--demo", "5"] becomes ["prog", "--demo-interval", "5"]. A "--demo" at the
    // end, or one followed by a non-number, stays a plain flag. "--demo -3" is rewritten too and
    // then refused by the interval check.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        bool isNumber = false;
        arguments[i + 1].toDouble(&isNumber);
        if (arguments[i] == u"--demo" && isNumber)
            arguments[i] = QStringLiteral("--demo-interval");
    }
    return arguments;
}

} // namespace

SimulatedAccount demoAccount()
{
    return {QStringLiteral("demo"), QStringLiteral("operator"), QStringLiteral("demo1234")};
}

std::variant<SimulatorOptions, QString> parseSimulatorOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A stand-in for the fleet-management service: login, latest services and report PDFs on "
        "127.0.0.1, with a control interface under /_control/."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on (default: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption account(
        QStringLiteral("account"),
        QStringLiteral("An accepted login, company:user:password (repeatable; default "
                       "demo:operator:demo1234)."),
        QStringLiteral("account"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Complete a new service every few seconds (\"--demo 5\" for every 5 s; "
                       "default 10 s)."));
    const QCommandLineOption demoInterval(QStringLiteral("demo-interval"),
                                          QStringLiteral("Seconds between demo services."),
                                          QStringLiteral("seconds"));
    const QCommandLineOption pdfSize(QStringLiteral("pdf-size-bytes"),
                                     QStringLiteral("Pad every report PDF to this many bytes."),
                                     QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption tokenFile(
        QStringLiteral("token-file"),
        QStringLiteral("Keep the issued tokens in this file, so that a restarted simulator still "
                       "accepts them."),
        QStringLiteral("path"));
    parser.addOptions({port, account, demo, demoInterval, pdfSize, tokenFile});
    parser.process(withDemoInterval(arguments));

    SimulatorOptions options;
    options.tokenFile = parser.value(tokenFile);
    bool ok = false;
    // toUShort fails on text that is not a number or is above 65535, and the default "0" means any
    // free port.
    options.port = parser.value(port).toUShort(&ok);
    if (!ok)
        return QStringLiteral("--port needs a port number, not \"%1\".").arg(parser.value(port));

    for (const QString &text : parser.values(account)) {
        // The password is everything after the second colon, so it may hold colons itself.
        const qsizetype first = text.indexOf(u':');
        const qsizetype second = first < 0 ? -1 : text.indexOf(u':', first + 1);
        // Company and user must be non-empty, while the password may be empty or hold colons.
        // "acme:bob:p:w" gives acme, bob and "p:w". "acme::x" fails because second equals first +
        // 1.
        if (first <= 0 || second <= first + 1)
            return QStringLiteral("--account needs company:user:password.");
        options.accounts.append(
            {text.left(first), text.mid(first + 1, second - first - 1), text.mid(second + 1)});
    }

    // An explicit interval wins over --demo. With neither option, demoIntervalSeconds stays empty.
    if (parser.isSet(demoInterval)) {
        const double seconds = parser.value(demoInterval).toDouble(&ok);
        if (!ok || seconds <= 0)
            return QStringLiteral("The demo interval must be a number of seconds above 0.");
        options.demoIntervalSeconds = seconds;
    } else if (parser.isSet(demo)) {
        options.demoIntervalSeconds = kDefaultDemoIntervalSeconds;
    }

    // Negative sizes and non-numbers are refused, and the default 0 leaves PDFs unpadded.
    options.pdfSizeBytes = parser.value(pdfSize).toLongLong(&ok);
    if (!ok || options.pdfSizeBytes < 0)
        return QStringLiteral("--pdf-size-bytes needs a whole number of bytes.");
    return options;
}
