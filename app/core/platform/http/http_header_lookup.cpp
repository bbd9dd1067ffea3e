/*
 * Case-blind header matching for requests and answers. The lookup scans in order, so a duplicated
 * name yields its first value.
 */
#include "core/platform/http/http_header_lookup.h"

bool sameHeaderName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray headerValue(const HttpHeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (sameHeaderName(key, name))
            return value;
    return {};
}
