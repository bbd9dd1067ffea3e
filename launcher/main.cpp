#include "app_delegate.h"
#include "first_frame_probe.h"
#include "main_window.h"

#include "main.h"
#include "platform/async/unawaited.h"
#include "platform/plugins/plugin_registry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TARV"));
    QApplication::setApplicationName(QStringLiteral("TARV Printer"));
    AppDelegate delegate;
    FirstFrameProbe::installIfRequested();

    MainWindow window;
    window.awakeFromNib(PluginRegistry::instance());
    window.show();

    unawaited(app::main(), "start-up");
    return application.exec();
}
