/*
 * Keeps the kind beside the message, which std::runtime_error stores as a std::string.
 */
#include "core/platform/http/http_transport_error.h"

HttpTransportError::HttpTransportError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{}
