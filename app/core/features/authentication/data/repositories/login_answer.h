#pragma once

#include <QByteArray>
#include <QJsonObject>

// The body of the login call's answer as the object it must be: UTF-8 text holding one JSON
// object. Throws std::runtime_error saying which it is not.
QJsonObject parseLoginAnswer(const QByteArray &body);
