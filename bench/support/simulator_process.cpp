#include "simulator_process.h"

#include "figures_output.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>

SimulatorProcess::SimulatorProcess(const QString &program, quint16 port, QStringList extraArguments)
{
    // Its request lines go to a file: a pipe nobody reads would fill and stop it.
    const QString logPath = m_dir.filePath(QStringLiteral("simulator.log"));
    m_process.setStandardOutputFile(logPath);
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("simulator.err")));
    m_process.start(program,
                    QStringList{QStringLiteral("--port"), QString::number(port)} + extraArguments);
    if (!m_process.waitForStarted(10000)) {
        printNote(QStringLiteral("the service simulator did not start: ") +
                  m_process.errorString());
        return;
    }
    const QRegularExpression listening(
        QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    for (int attempt = 0; attempt < 200 && !m_baseUrl.isValid(); ++attempt) {
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly)) {
            const auto match = listening.match(QString::fromUtf8(log.readLine()));
            if (match.hasMatch())
                m_baseUrl = QUrl(match.captured(1));
        }
        if (!m_baseUrl.isValid())
            QThread::msleep(25);
    }
    if (!m_baseUrl.isValid())
        printNote(QStringLiteral("the service simulator did not say where it listens"));
}

SimulatorProcess::~SimulatorProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM to this child's PID only
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QJsonDocument SimulatorProcess::control(const QByteArray &method, const QString &route,
                                        const QJsonDocument &body)
{
    QNetworkRequest request(QUrl(m_baseUrl.toString() + QStringLiteral("/_control/") + route));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray payload = body.isNull() ? QByteArray() : body.toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        printNote(QStringLiteral("control call %1 failed: %2").arg(route, reply->errorString()));
        return {};
    }
    return QJsonDocument::fromJson(reply->readAll());
}

QString SimulatorProcess::issueToken()
{
    return control("POST", QStringLiteral("tokens"))
        .object()
        .value(QStringLiteral("access_token"))
        .toString();
}

QJsonDocument SimulatorProcess::addReports(const QJsonDocument &reports)
{
    return control("POST", QStringLiteral("reports"), reports);
}

void SimulatorProcess::setPdfSize(qint64 bytes)
{
    control("POST", QStringLiteral("settings"),
            QJsonDocument(QJsonObject{{QStringLiteral("pdf_size_bytes"), bytes}}));
}
