#include "month_simulator.h"

#include "simulator_process.h"

MonthSimulator::MonthSimulator(SimulatorProcess &simulator) : m_simulator(simulator) {}

QUrl MonthSimulator::baseUrl() const
{
    return m_simulator.baseUrl();
}

QJsonDocument MonthSimulator::control(const QByteArray &method, const QString &route,
                                      const QJsonDocument &body)
{
    QJsonDocument answer = m_simulator.control(method, route, body);
    m_failedCalls += answer.isNull();
    return answer;
}

QString MonthSimulator::issueToken()
{
    QString token = m_simulator.issueToken();
    m_failedCalls += token.isEmpty();
    return token;
}

void MonthSimulator::changeSettings(const QJsonObject &settings)
{
    control("POST", QStringLiteral("settings"), QJsonDocument(settings));
}

// Rendering a report's PDF costs the simulator about 100 ms (perf: FreeType and Qt's font engine
// embedding the CJK font), which would make the month last hours: one PDF, rendered once,
// answers for every report, with a comment line naming the report, by which the counting printer
// tells the prints apart.
void MonthSimulator::handOutOnePdf()
{
    changeSettings({{QStringLiteral("stand_in_pdf"), true}});
}
