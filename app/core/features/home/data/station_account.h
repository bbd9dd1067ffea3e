#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The signed-in account as the station's durable state knows it: "<company id>/<user id>", or
// empty when nobody is signed in (or the stored user list is damaged).
QCoro::Task<QString> stationAccount();
