#pragma once

#include <QStringList>

class ServiceSimulator;

// The reports whose PDF the simulator was asked for, in the order asked: each is fetched right
// before its print.
QStringList pdfRequestIds(const ServiceSimulator &simulator);
