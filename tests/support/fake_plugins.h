#pragma once

#include "core/platform/plugins/package_info_plugin.h"
#include "core/platform/plugins/preferences_plugin.h"

#include <QStringList>

// An in-memory preference store that remembers the order of writes and can be made to fail.
class FakePreferences final : public PreferencesPlugin
{
public:
    QCoro::Task<QVariantMap> loadAll() override;
    QCoro::Task<void> write(QString key, QVariant value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> clear() override;
    // Held in memory: no file of another program's layout.
    QCoro::Task<std::optional<QString>> writtenByNewerProgram() override { co_return std::nullopt; }

    QVariantMap stored;
    QStringList operations; // "write key", "remove key", "clear"
    bool failWrites = false;
    int loads = 0;
};

class FakePackageInfo final : public PackageInfoPlugin
{
public:
    QCoro::Task<PackageInfo> packageInfo() override { co_return PackageInfo(info); }
    PackageInfo info{QStringLiteral("TARV Printer"), QStringLiteral("1.4.2"), QStringLiteral("17")};
};
