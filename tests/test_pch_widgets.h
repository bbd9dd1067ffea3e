#pragma once
// The widget headers the widget and integration tests parse, on top of test_pch.h.
#include "../cmake/precompiled/ui.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QScrollBar>
