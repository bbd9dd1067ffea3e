#include "utils/controller.h"

#include "routing/app_router.h"

Controller::Controller() : StateController(AsyncVoid::data({})), m_context(globalContext()) {}
