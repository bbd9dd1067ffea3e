#pragma once

#include <QUrl>

// Whether both urls have the same scheme, host and port (the default port counts as given).
bool sameOrigin(const QUrl &a, const QUrl &b);
