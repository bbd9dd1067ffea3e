#pragma once

#include <QCoro/QCoroTask>

namespace app {
// Start-up of the application: localisation, configuration, version, window, error reporting,
// then the root view. Completes when the root view has been handed to the host window.
QCoro::Task<void> main();
// The stop after the event loop has ended, whether the window was closed or a stop signal came:
// the print engine ends and the state file's writer finishes what waits (bounded).
void stop();
} // namespace app
