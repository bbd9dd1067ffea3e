#pragma once

// rlottie, loaded when the first printing animation is made rather than at start-up: the login
// screen has no use for it. Only its C interface is used, whose names the loader can find.

#include <rlottie_capi.h>

#include <QString>

// The loaded library's entry points, each with the type of its declaration in the header.
struct LottieLibrary
{
    decltype(&::lottie_animation_from_data) fromData = nullptr;
    decltype(&::lottie_animation_destroy) destroy = nullptr;
    decltype(&::lottie_animation_get_totalframe) totalFrame = nullptr;
    decltype(&::lottie_animation_get_framerate) frameRate = nullptr;
    decltype(&::lottie_animation_render) render = nullptr;
};

// The library, loaded on the first call; null when it or one of its entry points cannot be
// found, and then `failure` says why (the loader's reason).
const LottieLibrary *lottieLibrary(QString *failure);
