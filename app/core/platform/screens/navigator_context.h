#pragma once

#include <QPointer>

// The navigator is a widget of the ui library. Code without screens only keeps and hands on its
// context (tests for it with isNull()); the ui library, which knows the widget, acts on it.
class Navigator;

// What controllers and repositories capture: the navigator as it was when they were built.
using NavigatorContext = QPointer<Navigator>;
