#pragma once

#include "core/platform/screens/navigator_context.h"

#include <QString>

#include <memory>

struct SnackbarInfo;

// What code without screens asks of the screens: the navigator of the moment, a route shown
// alone, a notice. The ui library installs its screens when a navigator is first attached to its
// key; until then there is no navigator and nothing is shown, as in a run without a window.
class ScreenRequests
{
public:
    virtual ~ScreenRequests() = default;

    // The navigator's current context; absent before the root view is built and after it is gone.
    virtual NavigatorContext currentContext() const = 0;
    // Shows the named route as the only route of context's navigator.
    virtual void showOnly(const NavigatorContext &context, const QString &routeName) = 0;
    virtual void showNotice(const SnackbarInfo &info) = 0;
    virtual void dismissCurrentNotice() = 0;

    static ScreenRequests &current();
    static void install(std::unique_ptr<ScreenRequests> requests);
};
