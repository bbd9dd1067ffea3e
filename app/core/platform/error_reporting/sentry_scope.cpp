/*
 * Keeps a bounded trail of breadcrumbs, oldest at the front of the deque. It drops from the front
 * whenever a push or a smaller maximum exceeds the bound.
 */
#include "core/platform/error_reporting/sentry_scope.h"

// A negative maximum is clamped to zero, which keeps no breadcrumbs at all.
SentryScope::SentryScope(int maxBreadcrumbs) : m_maxBreadcrumbs(std::max(0, maxBreadcrumbs)) {}

void SentryScope::addBreadcrumb(SentryBreadcrumb breadcrumb)
{
    m_breadcrumbs.push_back(std::move(breadcrumb));
    trim();
}

void SentryScope::setMaxBreadcrumbs(int maxBreadcrumbs)
{
    m_maxBreadcrumbs = std::max(0, maxBreadcrumbs);
    trim();
}

QList<SentryBreadcrumb> SentryScope::breadcrumbs() const
{
    return QList<SentryBreadcrumb>(m_breadcrumbs.begin(), m_breadcrumbs.end());
}

void SentryScope::trim()
{
    while (m_breadcrumbs.size() > std::size_t(m_maxBreadcrumbs))
        m_breadcrumbs.pop_front();
}
