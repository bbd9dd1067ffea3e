#pragma once

#include "ui/platform/navigation/navigator.h"

// The process-wide key that identifies the navigator. Attaching the first navigator also gives
// the code without screens its way to them (ScreenRequests).
class NavigatorKey final
{
public:
    Navigator *currentState() const { return m_navigator.data(); }
    void attach(Navigator *navigator);

private:
    QPointer<Navigator> m_navigator;
};

// Holds the one navigator key of the run.
class NavigationService final
{
public:
    static NavigatorKey navigatorKey;
};

// The navigator's current context; absent before the root view is built and after it is gone.
NavigatorContext globalContext();
