#pragma once

#include <functional>

class QWidget;

// Calls `action` once, on the turn of the event loop after `window` (or a widget in it) is first
// painted: for work that must not hold back the first screen.
void afterFirstPaint(QWidget &window, std::function<void()> action);
