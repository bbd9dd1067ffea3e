#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// The answer of the server, whatever its status.
struct ApiResponse
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const;
};
