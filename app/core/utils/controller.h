#pragma once

#include "core/platform/cells/cells.h"
#include "core/platform/screens/navigator_context.h"

// Base of the screens' controllers: an asynchronous state, and the navigator's context as it
// was when the controller's cell built it.
class Controller : public StateController<AsyncVoid>
{
public:
    NavigatorContext context() const { return m_context; }

protected:
    Controller();

private:
    NavigatorContext m_context;
};
