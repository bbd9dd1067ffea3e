/*
 * A controller starts with empty data and keeps the navigator context current at its construction.
 */
#include "utils/controller.h"

#include "platform/screens/screen_requests.h"

Controller::Controller()
    : StateController(AsyncVoid::data({})), m_context(ScreenRequests::current().currentContext())
{}
