#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Header names are matched without regard to case, in requests and answers alike.
using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

bool sameHeaderName(const QByteArray &a, const QByteArray &b);
// The value of the first header of that name; empty when there is none.
QByteArray headerValue(const HttpHeaderList &headers, const QByteArray &name);
