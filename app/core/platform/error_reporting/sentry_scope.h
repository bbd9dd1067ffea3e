#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

struct SentryBreadcrumb
{
    QString message;
    QDateTime timestamp; // UTC
    QString level = QStringLiteral("info");
};

struct SentryUser
{
    QString id;
    QString username;
};

// What travels with the next error report: the trail of breadcrumbs and the signed-in user.
class SentryScope final
{
public:
    explicit SentryScope(int maxBreadcrumbs = 100);

    // Keeps the newest breadcrumbs only; the oldest are dropped.
    void addBreadcrumb(SentryBreadcrumb breadcrumb);
    void clearBreadcrumbs() { m_breadcrumbs.clear(); }
    void setMaxBreadcrumbs(int maxBreadcrumbs);
    // Oldest first.
    QList<SentryBreadcrumb> breadcrumbs() const;

    void setUser(std::optional<SentryUser> user) { m_user = std::move(user); }
    const std::optional<SentryUser> &user() const { return m_user; }

private:
    void trim();

    int m_maxBreadcrumbs;
    std::deque<SentryBreadcrumb> m_breadcrumbs;
    std::optional<SentryUser> m_user;
};
