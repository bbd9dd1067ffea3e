#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>

// Native side of the per-user preference store. Values are QString, qint64, bool or QStringList.
// Every call may fail by throwing std::exception; writes are applied in the order issued.
class PreferencesPlugin
{
public:
    virtual ~PreferencesPlugin() = default;

    virtual QCoro::Task<QVariantMap> loadAll() = 0;
    virtual QCoro::Task<void> write(QString key, QVariant value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    virtual QCoro::Task<void> clear() = 0;
    // The store's file when a newer version of the program wrote it: it is read, and only the
    // entries this version owns are changed in it.
    virtual QCoro::Task<std::optional<QString>> writtenByNewerProgram() = 0;
};
