/*
 * Looks up answer headers with the same case-blind, first-match rule that requests use.
 */
#include "core/platform/http/api_response.h"

#include "core/platform/http/http_header_lookup.h"

QByteArray ApiResponse::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}
