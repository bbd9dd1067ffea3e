#include "ui/platform/navigation/navigation_service.h"

#include "core/platform/screens/screen_requests.h"
#include "ui/platform/navigation/snackbar_queue.h"

namespace {

// The screens of the window, for code that cannot include them.
class WindowScreens final : public ScreenRequests
{
public:
    NavigatorContext currentContext() const override { return globalContext(); }

    void showOnly(const NavigatorContext &context, const QString &routeName) override
    {
        if (context)
            context->pushNamedAndRemoveAll(routeName);
    }

    void showNotice(const SnackbarInfo &info) override { enqueueSnackbar(info); }
    void dismissCurrentNotice() override { closeCurrentSnackbar(); }
};

} // namespace

NavigatorKey NavigationService::navigatorKey;

void NavigatorKey::attach(Navigator *navigator)
{
    m_navigator = navigator;
    // Once per run: from then on the screens follow whichever navigator the key holds.
    static const bool screensInstalled =
        (ScreenRequests::install(std::make_unique<WindowScreens>()), true);
    Q_UNUSED(screensInstalled);
}

NavigatorContext globalContext()
{
    return NavigationService::navigatorKey.currentState();
}
