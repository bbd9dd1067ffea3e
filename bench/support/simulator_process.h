#pragma once

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

// The service simulator as its own process (so its work and memory are not the station's), and
// its control routes under /_control/ over loopback HTTP. Ended by its PID when this goes.
class SimulatorProcess final
{
public:
    // `program` is the service_simulator executable; port 0 takes a free one.
    SimulatorProcess(const QString &program, quint16 port = 0, QStringList extraArguments = {});
    ~SimulatorProcess();

    bool isRunning() const { return m_baseUrl.isValid(); }
    QUrl baseUrl() const { return m_baseUrl; }
    qint64 pid() const { return m_process.processId(); }

    // A control call; the answer's JSON, or a null document when the call failed.
    QJsonDocument control(const QByteArray &method, const QString &route,
                          const QJsonDocument &body = {});
    QString issueToken();
    // Adds reports (an array of report objects, or one object) and returns them as listed.
    QJsonDocument addReports(const QJsonDocument &reports);
    void setPdfSize(qint64 bytes);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_baseUrl;
    QNetworkAccessManager m_network;
};
