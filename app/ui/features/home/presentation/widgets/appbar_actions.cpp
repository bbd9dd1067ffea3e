/*
 * Builds the top bar's action buttons and routes each click. The buttons sit at the right end; the
 * log button's visibility follows one cell, and the settings button's look and enabled state
 * follow the printing cell. Every cell access goes through the container captured at construction.
 * Logs push a log page. Settings is ignored during a print; otherwise it shows the dialog when the
 * service runs, reloads the stored printer settings and resets formModifiedProvider. Logout asks
 * first through a dialog.
 */
#include "ui/features/home/presentation/widgets/appbar_actions.h"

#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "ui/common_widgets/custom_buttons.h"
#include "ui/features/home/presentation/widgets/logout_dialog.h"
#include "ui/features/home/presentation/widgets/printer_settings_reload.h"
#include "ui/features/home/presentation/widgets/settings_dialog.h"
#include "ui/platform/logging/log_viewer_page.h"
#include "ui/platform/navigation/navigation_service.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Shared setup for the three buttons: object name, look and pointing-hand cursor.
QPushButton *actionButton(const char *name, ButtonLook look, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    setButtonLook(button, look);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AppBarActions::AppBarActions(QWidget *parent)
    : QWidget(parent), m_container(&CellContainer::current()),
      m_logs(actionButton("loggerButton", ButtonLook::standOut, this)),
      m_settings(actionButton("settingsButton", ButtonLook::standOut, this)),
      m_logout(actionButton("logoutButton", ButtonLook::plain, this)),
      m_baseFontSize(font().pointSizeF())
{
    setObjectName(QStringLiteral("appBarActions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // A hidden button takes no room: the others close up in their order at the right end.
    row->addStretch(1);
    row->addWidget(m_logs);
    row->addWidget(m_settings);
    row->addWidget(m_logout);

    connect(m_logs, &QPushButton::clicked, this, &AppBarActions::openLogs);
    connect(m_settings, &QPushButton::clicked, this, &AppBarActions::openSettings);
    connect(m_logout, &QPushButton::clicked, this, &AppBarActions::confirmLogout);

    Ref cells = ref();
    // observe returns the current value for the first state; the listener keeps it current
    // afterwards.
    m_logs->setVisible(cells.observe(showLoggerButtonProvider, this,
                                     [this](bool shown) { m_logs->setVisible(shown); }));
    showPrinting(cells.observe(isPrintingBoolProvider, this,
                               [this](bool printing) { showPrinting(printing); }));
    relabel();
    connect(&Localization::instance(), &Localization::localeChanged, this, &AppBarActions::relabel);
}

void AppBarActions::setScale(qreal factor)
{
    QFont scaled = font();
    scaled.setPointSizeF(m_baseFontSize * factor);
    setFont(scaled);
}

void AppBarActions::relabel()
{
    const auto label = [](QPushButton *button, const char *key) {
        // The accessible name copies the shown text, so screen readers hear the translated label.
        button->setText(translate(QLatin1String(key)));
        button->setAccessibleName(button->text());
    };
    label(m_logs, "logger");
    label(m_settings, "general.settings.button");
    label(m_logout, "auth.confirm.log_out_title");
}

void AppBarActions::showPrinting(bool printing)
{
    // Grey and inert while a print runs: the settings must not change under a job.
    setButtonLook(m_settings, printing ? ButtonLook::inert : ButtonLook::standOut);
    // Disabled as well as restyled, so clicks are ignored; openSettings also checks the printing
    // cell again.
    m_settings->setEnabled(!printing);
}

void AppBarActions::openLogs()
{
    const NavigatorContext navigator = globalContext();
    // Without a navigator nothing opens.
    if (!navigator)
        return;
    auto *page = new LogViewerPage(ref().read(logProvider));
    // Pops only while this log page is on top, so a late back signal cannot pop some other page;
    // the navigator is checked again inside the handler.
    connect(page, &LogViewerPage::backRequested, navigator, [navigator, page] {
        if (navigator && navigator->currentPage() == page)
            navigator->pop();
    });
    navigator->push(page, QStringLiteral("/logs"));
}

void AppBarActions::openSettings()
{
    Ref cells = ref();
    // During a print the action does nothing, even if it is reached while the button is still
    // enabled.
    if (cells.read(isPrintingBoolProvider))
        return;
    // The dialog appears only once the service runs; the reload and the reset below happen in both
    // cases. The dialog and the reload are started without awaiting either.
    if (cells.read(serviceStartedProvider))
        unawaited(showSettingsDialog(globalContext()), "showing the settings dialog");
    unawaited(reloadPrinterSettings(cells), "reloading the stored printer settings");
    // Set as soon as both tasks have started, not when they finish, since neither is awaited.
    cells.set(formModifiedProvider, false);
}

void AppBarActions::confirmLogout()
{
    const NavigatorContext navigator = globalContext();
    if (!navigator)
        return;
    // The callback captures the container rather than this, so it does not rely on this widget
    // when it runs.
    CellContainer *container = m_container;
    QDialog *dialog = buildLogoutDialog([container] {
        unawaited(Ref(*container).read(homePageControllerProvider)->logOut(), "logging out");
    });
    unawaited(navigator->showDialog(dialog), "showing the logout dialog");
}
