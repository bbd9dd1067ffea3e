#include "core/platform/plugins/station_module.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#ifdef __GLIBC__
#include <link.h>
#endif

namespace {

std::function<void(const QString &, const QString &)> &failureListener()
{
    static std::function<void(const QString &, const QString &)> listener;
    return listener;
}

StationModuleEntry failed(const char *name, const QString &failure)
{
    if (const auto &listener = failureListener())
        listener(QLatin1String(name), failure);
    return {nullptr, failure};
}

// The folder of the program or library this function was linked into: the program's (where the
// package puts the modules too) or, in the tests, the shared core library's.
QString ownFolder()
{
    const void *address = reinterpret_cast<const void *>(&loadStationModule);
    Dl_info info{};
#ifdef __GLIBC__
    // The loader names the program itself by the command that started it (a link's name, or a bare
    // name found on the PATH): the kernel's record gives its real path.
    link_map *object = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void **>(&object), RTLD_DL_LINKMAP) == 0)
        return {};
    if (object && object->l_name[0] == '\0')
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
#else
    if (dladdr(address, &info) == 0)
        return {};
#endif
    if (!info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

StationModuleEntry loadStationModule(const char *name, const char *symbol)
{
    const QString folder = ownFolder();
    if (folder.isEmpty())
        return failed(name, QStringLiteral("the station's library folder is unknown"));
    const QString path =
        folder + QStringLiteral("/lib") + QLatin1String(name) + QStringLiteral(".so");
    // Never closed: what the module hands out is used until the process ends.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return failed(name, QString::fromLocal8Bit(dlerror()));
    void *address = dlsym(handle, symbol);
    if (!address)
        return failed(name, QStringLiteral("%1 lacks %2").arg(path, QLatin1String(symbol)));
    return {address, {}};
}

QString stationHelperProgram(const char *name)
{
    const QString folder = ownFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(name);
}

void onStationModuleFailure(std::function<void(const QString &, const QString &)> listener)
{
    failureListener() = std::move(listener);
}
