/*
 * Looks up a response header by name through headerValue.
 */
#include "utils/api_response.h"

#include "utils/http_header_lookup.h"

QByteArray ApiResponse::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}
