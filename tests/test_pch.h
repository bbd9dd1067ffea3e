#pragma once
// The library headers the tests parse, precompiled once for the unit tests and once, with
// test_pch_widgets.h, for the others: the core library's set and the test library's classes,
// named one by one (a whole module's header makes a precompiled header that takes longer to load
// into every test than the test itself takes to compile).
#include "../cmake/precompiled/core.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
