/*
 * Builds a controller whose async state starts with empty data and whose navigator context is the
 * one current at construction.
 */
#include "core/utils/controller.h"

#include "core/platform/screens/screen_requests.h"

Controller::Controller()
    : StateController(AsyncVoid::data({})), m_context(ScreenRequests::current().currentContext())
{}
