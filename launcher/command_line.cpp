#include "command_line.h"

#include "build_package_info.h"
#include "core/platform/config/dot_env.h"
#include "core/platform/config/station_config.h"
#include "core/utils/helper_functions.h"
#include "package_version.h"
#include "station_status.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <exception>

namespace {

// The usual status of a command line the program does not understand.
constexpr int usageErrorStatus = 2;

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

// The server the packaged configuration points at: its host, and its port where one is given.
QString serverOf(const StationConfig &config)
{
    const QUrl url(config.baseUrl.value_or(QString()));
    if (url.host().isEmpty())
        return QStringLiteral("(none configured)");
    return url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
}

// Both forms of the version (the text the screens show, then the release error reports carry),
// the package's version, which rises with every build, and the server the build was made for.
int printVersion()
{
    const PackageInfo package = buildPackageInfo();
    const QString release = helper_functions::releaseText(package.version, package.buildNumber);
    try {
        // The shown text names the environment of the configuration packaged inside the program.
        DotEnv::instance().load();
    } catch (const std::exception &error) {
        print(stderr, QString::fromUtf8(error.what()) + u'\n');
        return 1;
    }
    print(stdout, package.appName + u' ' + helper_functions::_getVersion(release) +
                      QStringLiteral("\nrelease ") + release +
                      QStringLiteral("\npackage " TARV_PACKAGE_VERSION "\nserver ") +
                      serverOf(StationConfig::current()) + u'\n');
    return 0;
}

// The options the toolkit reads itself when the window's application starts (a desktop session
// restoring the program passes -session, for instance): accepted here, hidden from the help, and
// left in the arguments for the toolkit.
void acceptToolkitOptions(QCommandLineParser &parser)
{
    static const char *const withValue[] = {"platform",      "platformpluginpath",
                                            "platformtheme", "plugin",
                                            "qmljsdebugger", "qwindowgeometry",
                                            "geometry",      "qwindowicon",
                                            "icon",          "qwindowtitle",
                                            "title",         "display",
                                            "name",          "session",
                                            "style",         "stylesheet"};
    static const char *const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    const auto add = [&parser](const char *name, const QString &valueName) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), valueName);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const char *name : withValue)
        add(name, QStringLiteral("value"));
    for (const char *name : flags)
        add(name, QString());
}

} // namespace

std::optional<int> handleCommandLine(int &argc, char **argv)
{
    if (argc <= 1)
        return std::nullopt; // the usual start, from the session or the menu
    // The core application alone: reading the arguments needs no display.
    const QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    // The toolkit's options are words after one dash (-session, -style), as are its own.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("TARV Printer, the print station of the fleet-management service. Started "
                       "without options it opens its window, signs in and prints the account's "
                       "reports; one copy runs per user."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version as the screens show it, the "
                                                    "release, the package's version and the "
                                                    "server the build is for, and exit."));
    const QCommandLineOption status(
        QStringLiteral("status"),
        QStringLiteral("Show the station's state for this user (who is signed in, the printer, the "
                       "last answered poll, the reports that wait or are held, its health), read "
                       "from its files without changing them, and exit: 0 when it is printing "
                       "normally, 1 otherwise."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(status);
    acceptToolkitOptions(parser);

    const QStringList arguments = QCoreApplication::arguments();
    const QString program = QFileInfo(arguments.constFirst()).fileName();
    const bool understood = parser.parse(arguments);
    if (!understood || !parser.positionalArguments().isEmpty()) {
        const QString error = understood ? QStringLiteral("Unexpected argument '%1'.")
                                               .arg(parser.positionalArguments().constFirst())
                                         : parser.errorText();
        print(stderr, program + QStringLiteral(": ") + error + QStringLiteral("\nTry '") + program +
                          QStringLiteral(" --help' for the options.\n"));
        return usageErrorStatus;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version))
        return printVersion();
    if (parser.isSet(status))
        return printStationStatus();
    return std::nullopt;
}
