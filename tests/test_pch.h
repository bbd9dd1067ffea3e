#pragma once
// The library headers nearly every test parses; precompiled once for the unit tests and once,
// with test_pch_widgets.h, for the others.
#include <QCoro/QCoroTask>
#include <QtCore>
#include <QtTest>
