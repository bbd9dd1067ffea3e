#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The moment an HTTP date names ("Wed, 01 May 2024 07:00:00 GMT", the form every server sends in
// its Date header); none for any other text.
std::optional<QDateTime> parseHttpDate(const QByteArray &text);
