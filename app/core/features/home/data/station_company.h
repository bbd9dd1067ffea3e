#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The company of the signed-in account: the station's durable promises are the company's,
// whichever of its accounts is signed in. Empty when nobody is signed in (or the stored user list
// is damaged).
QCoro::Task<QString> stationCompany();
