#pragma once

// A window laid out like the station's (a navigator over a notice host) on its own cell
// container, with an in-memory preference store, a scripted print system and a fake clock.

#include "core/platform/l10n/localization.h"
#include "ui/features/home/presentation/pages/homepage.h"
#include "ui/platform/navigation/navigation_service.h"
#include "ui/platform/navigation/navigator.h"
#include "ui/platform/navigation/notice_host.h"
#include "ui/startup/station_look.h"

#include "fake_plugins.h"
#include "fake_printing.h"
#include "station_fixture.h"

#include <QLabel>
#include <QVBoxLayout>

class HomeTestWindow final
{
public:
    HomeTestWindow()
    {
        station.provide<PreferencesPlugin>(store);
        station.provide<PrintingPlugin>(printing);
        // As the station's frame does: palette, font and stylesheet.
        applyStationLook();
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&HomeTestWindow::route, new QWidget, window.get());
        layout->addWidget(navigator, 1);
        notices = new NoticeHost(window.get());
        layout->addWidget(notices);
        NavigationService::navigatorKey.attach(navigator);
        window->resize(1000, 600);
        window->show();
    }

    ~HomeTestWindow() { window.reset(); }

    Ref ref() { return station.ref(); }

    // The message of the notice on screen, or an empty text.
    QString noticeMessage() const
    {
        QWidget *notice = notices->currentNotice();
        auto *message = notice ? notice->findChild<QLabel *>("snackbarMessage") : nullptr;
        return message ? message->text() : QString();
    }

    QStringList toasts() const
    {
        QStringList texts;
        for (auto *toast : navigator->overlay()->findChildren<QLabel *>("overlayToast"))
            if (toast->isVisible())
                texts.append(toast->text());
        return texts;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    StationFixture station{clock};
    std::shared_ptr<FakePreferences> store = std::make_shared<FakePreferences>();
    std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
    std::unique_ptr<QWidget> window;
    Navigator *navigator = nullptr;
    NoticeHost *notices = nullptr;

private:
    static std::unique_ptr<PageRoute> route(const RouteSettings &settings)
    {
        auto route = std::make_unique<PageRoute>();
        route->settings = settings;
        if (settings.name == QLatin1String("/home"))
            route->buildPage = [] { return new HomePage(); };
        else
            route->buildPage = [] { return new QWidget(); };
        return route;
    }
};
