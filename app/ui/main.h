#pragma once

#include <QCoro/QCoroTask>

namespace app {
// Start-up of the application: localisation, configuration, version, window, error reporting,
// then the root view. Completes when the root view has been handed to the host window.
QCoro::Task<void> main();
} // namespace app
