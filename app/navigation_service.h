#pragma once

#include "platform/navigation/navigator.h"

// Holds the one navigator key of the run.
class NavigationService final
{
public:
    static NavigatorKey navigatorKey;
};
