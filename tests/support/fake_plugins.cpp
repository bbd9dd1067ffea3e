/*
 * Keeps preferences in a map and counts loads. While failWrites is set, write, remove and clear
 * throw before touching the map or the operation log, so a failed change leaves no trace.
 */
#include "fake_plugins.h"

#include <stdexcept>

QCoro::Task<QVariantMap> FakePreferences::loadAll()
{
    ++loads;
    co_return QVariantMap(stored); // a copy: QCoro moves from a returned lvalue
}

QCoro::Task<void> FakePreferences::write(QString key, QVariant value)
{
    if (failWrites)
        throw std::runtime_error("disk full");
    operations.append(QStringLiteral("write ") + key);
    stored.insert(key, value);
    co_return;
}

QCoro::Task<void> FakePreferences::remove(QString key)
{
    if (failWrites)
        throw std::runtime_error("disk full");
    operations.append(QStringLiteral("remove ") + key);
    stored.remove(key);
    co_return;
}

QCoro::Task<void> FakePreferences::clear()
{
    if (failWrites)
        throw std::runtime_error("disk full");
    operations.append(QStringLiteral("clear"));
    stored.clear();
    co_return;
}
