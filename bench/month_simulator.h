#pragma once

// The month's calls to the service simulator's control routes. One that fails leaves the month
// other than it claims to be: the failures are counted, and the run then fails.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

class SimulatorProcess;

class MonthSimulator final
{
public:
    explicit MonthSimulator(SimulatorProcess &simulator);

    QUrl baseUrl() const;
    QJsonDocument control(const QByteArray &method, const QString &route,
                          const QJsonDocument &body = {});
    QString issueToken();
    void changeSettings(const QJsonObject &settings);
    // One stand-in PDF, rendered once, answers for every report, naming it in a comment line.
    void handOutOnePdf();
    int failedCalls() const { return m_failedCalls; }

private:
    SimulatorProcess &m_simulator;
    int m_failedCalls = 0;
};
