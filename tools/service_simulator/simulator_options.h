#pragma once

// The service_simulator program's command line.

#include "account_registry.h"

#include <QStringList>

#include <optional>
#include <variant>

struct SimulatorOptions
{
    quint16 port = 0;
    QList<SimulatedAccount> accounts; // empty: the demo account
    std::optional<double> demoIntervalSeconds;
    qint64 pdfSizeBytes = 0;
    QString tokenFile; // empty: issued tokens last as long as the process
};

// The demo account used when no --account is given.
SimulatedAccount demoAccount();

// The options, or the text to print when they cannot be used (help, version and mistakes exit
// inside QCommandLineParser).
std::variant<SimulatorOptions, QString> parseSimulatorOptions(const QStringList &arguments);
