#pragma once

#include <QCoro/QCoroTask>

// checkInternet, and when it fails a modal dialog that tells the operator so; delivers false
// only once the dialog has been closed (at once when there is no navigator to show it on).
QCoro::Task<bool> checkInternetWithDialog();
