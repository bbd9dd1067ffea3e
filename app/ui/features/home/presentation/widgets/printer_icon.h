#pragma once

#include <QColor>
#include <QIcon>

// A small printer drawn in one colour, so the print buttons need no icon theme.
QIcon printerIcon(const QColor &colour);
