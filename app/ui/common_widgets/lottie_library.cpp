#include "ui/common_widgets/lottie_library.h"

#include <dlfcn.h>

#include <optional>

#ifndef TARV_RLOTTIE_LIBRARY_NAME
#define TARV_RLOTTIE_LIBRARY_NAME "librlottie.so.0"
#endif

namespace {

struct LoadedLottie
{
    LottieLibrary library;
    QString failure; // empty when every entry point was found
};

template <class Function> bool resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

LoadedLottie load()
{
    LoadedLottie loaded;
    // Never closed: an animation may render until the process ends.
    void *handle = dlopen(TARV_RLOTTIE_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.failure = QString::fromLocal8Bit(dlerror());
        return loaded;
    }
    LottieLibrary &library = loaded.library;
    QStringList missing;
    const auto need = [&](const char *name, auto &function) {
        if (!resolve(handle, name, function))
            missing.append(QLatin1String(name));
    };
    need("lottie_animation_from_data", library.fromData);
    need("lottie_animation_destroy", library.destroy);
    need("lottie_animation_get_totalframe", library.totalFrame);
    need("lottie_animation_get_framerate", library.frameRate);
    need("lottie_animation_render", library.render);
    if (!missing.isEmpty()) {
        loaded.failure =
            QStringLiteral("%1 lacks %2")
                .arg(QLatin1String(TARV_RLOTTIE_LIBRARY_NAME), missing.join(QStringLiteral(", ")));
        return loaded;
    }
    // The C interface caches every model it loads for good; the animation keeps its own, so the
    // cache is turned off through the C++ entry point (rlottie::configureModelCacheSize), when
    // the library has it.
    void (*configureModelCacheSize)(size_t) = nullptr;
    if (resolve(handle, "_ZN7rlottie23configureModelCacheSizeEm", configureModelCacheSize))
        configureModelCacheSize(0);
    return loaded;
}

} // namespace

const LottieLibrary *lottieLibrary(QString *failure)
{
    static const LoadedLottie loaded = load();
    if (!loaded.failure.isEmpty()) {
        if (failure)
            *failure = loaded.failure;
        return nullptr;
    }
    return &loaded.library;
}
