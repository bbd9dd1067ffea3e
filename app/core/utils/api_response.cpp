/*
 * Looks up a response header by name, using headerValue over the stored headers.
 */
#include "core/utils/api_response.h"

#include "core/utils/http_header_lookup.h"

QByteArray ApiResponse::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}
