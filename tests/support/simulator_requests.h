#pragma once

#include <QStringList>

class ServiceSimulator;

// The reports whose PDF the simulator was asked for, in the order asked: each is fetched right
// before its print.
QStringList pdfRequestIds(const ServiceSimulator &simulator);

// The simulator's clock runs with the app clock's virtual time, as a correct clock would: a test
// that sets the station's wall clock does not set the server's.
void serveOnVirtualTime(ServiceSimulator &simulator);
