#pragma once

// One request the simulated service received (control requests excepted), as tests read it
// back: what arrived, which call it was and what the simulator answered.

#include "http_message.h"
#include "simulated_route.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

struct RecordedRequest
{
    QDateTime receivedAt;
    std::optional<SimulatedRoute> route; // none for addresses the service does not know
    QByteArray method;
    QString path;
    QByteArray query;
    HttpHeaderList headers;
    QByteArray body;
    int status = 0; // the status answered; 0 when the connection was dropped

    QByteArray header(const QByteArray &name) const;
    QJsonObject toJson() const;
    // One line for the simulator's console: never the password or the token itself.
    QString consoleLine() const;
};
