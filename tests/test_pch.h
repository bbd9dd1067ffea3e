#pragma once
// The library headers nearly every test parses; precompiled once for the whole suite.
#include <QCoro/QCoroTask>
#include <QtCore>
#include <QtTest>
#include <QtWidgets>
