/*
 * Keeps credentials in a map. Each call logs its kind and key before checking its failure flag, so
 * a refused call still appears in operations, and a set flag throws before the map changes.
 */
#include "fake_credential_store.h"

#include <stdexcept>

namespace {

void failIf(bool fail, const char *action)
{
    if (fail)
        throw std::runtime_error(std::string("The credential store could not ") + action +
                                 ": it is locked");
}

} // namespace

QCoro::Task<std::optional<QString>> FakeCredentialStore::read(QString key)
{
    operations.append(QStringLiteral("read ") + key);
    failIf(failReads, "read");
    // An absent key answers nullopt rather than a value.
    if (!items.contains(key))
        co_return std::nullopt;
    co_return items.value(key);
}

QCoro::Task<void> FakeCredentialStore::write(QString key, QString secret)
{
    operations.append(QStringLiteral("write ") + key);
    failIf(failWrites, "write");
    items.insert(key, secret);
    co_return;
}

QCoro::Task<void> FakeCredentialStore::remove(QString key)
{
    operations.append(QStringLiteral("remove ") + key);
    failIf(failRemovals, "remove");
    items.remove(key);
    co_return;
}
