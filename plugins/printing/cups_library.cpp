/*
 * Loads libcups with dlopen on first use and resolves every entry point TARV_CUPS_FUNCTIONS lists
 * into one CupsLibrary. That outcome is kept for the life of the process, so each call to cups()
 * returns the same table or throws the same reason.
 */
#include "cups_library.h"

#include "cups_client.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

#ifndef TARV_CUPS_LIBRARY_NAME
// The build may name another file.
#define TARV_CUPS_LIBRARY_NAME "libcups.so.2"
#endif

namespace {

struct LoadedCups
{
    CupsLibrary library;
    QString failure; // empty when every entry point was found
};

LoadedCups load()
{
    LoadedCups loaded;
    // Never closed: the entry points are used until the process ends.
    void *handle = dlopen(TARV_CUPS_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.failure = QStringLiteral("The print system's library cannot be loaded: %1")
                             .arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    QStringList missing;
// Each name is looked up as written and cast to its declared type; every missing one is collected
// for a single message.
#define TARV_CUPS_RESOLVE(name)                                                                    \
    loaded.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));               \
    if (!loaded.library.name)                                                                      \
        missing.append(QStringLiteral(#name));
    TARV_CUPS_FUNCTIONS(TARV_CUPS_RESOLVE)
#undef TARV_CUPS_RESOLVE
    if (!missing.isEmpty())
        loaded.failure =
            QStringLiteral("The print system's library %1 lacks %2")
                .arg(QStringLiteral(TARV_CUPS_LIBRARY_NAME), missing.join(QStringLiteral(", ")));
    return loaded;
}

} // namespace

const CupsLibrary &cups()
{
    static std::once_flag once;
    static std::optional<LoadedCups> loaded;
    // Threads calling at once wait for a single load, and a failed load is never retried.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded->failure.isEmpty())
        throw PrintSystemError(loaded->failure);
    return loaded->library;
}
