#include "after_first_paint.h"
#include "app_delegate.h"
#include "command_line.h"
#include "first_frame_probe.h"
#include "main_window.h"
#include "single_instance.h"
#include "stop_signals.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/preferences/preferences.h"
#include "ui/main.h"

#include <QApplication>
#include <QDebug>
#include <QScopeGuard>

#include <optional>

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = handleCommandLine(argc, argv))
        return *status;
    QApplication application(argc, argv);
    // The plug-ins (the settings store and its writer among them) are released after the window
    // and before the application object: as statics they would go after it, when the work handed
    // to their threads can no longer be waited for.
    const auto releasePlugins = qScopeGuard([] {
        Preferences::resetInstance();
        PluginRegistry::instance().clear();
    });
    QApplication::setOrganizationName(QStringLiteral("TARV"));
    QApplication::setApplicationName(QStringLiteral("TARV Printer"));

    // One station per user session: a second start brings the first one's window to the front
    // and ends before it polls or shows anything, so that no report is printed twice.
    SingleInstance instance(SingleInstance::defaultFolders());
    switch (instance.claim()) {
    case SingleInstance::Claim::Claimed:
    case SingleInstance::Claim::Unprotected:
        break;
    case SingleInstance::Claim::OtherRaised:
        qWarning().noquote() << "TARV Printer is already running for this user; its window was "
                                "brought to the front.";
        return 1;
    case SingleInstance::Claim::OtherSilent:
        qWarning().noquote() << "TARV Printer is already running for this user; it did not answer "
                                "the request to bring its window to the front.";
        return 1;
    }

    AppDelegate delegate;
    FirstFrameProbe::installIfRequested();

    MainWindow window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &MainWindow::bringToFront);
    // A service manager's stop or a desktop logout stops the station as closing its window does.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, [](const QString &name) {
        qInfo().noquote() << "TARV Printer stops:" << name << "received";
        QApplication::closeAllWindows();
        QCoreApplication::quit(); // also when no window is open
    });
    window.awakeFromNib(PluginRegistry::instance());
    window.show();
    // Its local socket is the network module's, which the first screen does without.
    afterFirstPaint(window, [&instance] { instance.answerLaterCopies(); });

    unawaited(app::main(), "start-up");
    const int status = application.exec();
    app::stop();
    return status;
}
