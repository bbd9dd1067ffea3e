#include "navigation_service.h"

NavigatorKey NavigationService::navigatorKey;
