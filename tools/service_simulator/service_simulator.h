#pragma once

// A stand-in for the fleet-management service's HTTP server, for the demo and the tests:
// login, latest services and report PDFs on 127.0.0.1, with faults on demand, a log of the
// requests it received and a control interface (this C++ API, and the same over HTTP under
// "/_control/"). Everything runs on the thread that owns it; it needs a QGuiApplication.

#include "account_registry.h"
#include "demo_data.h"
#include "fault_plan.h"
#include "http_server.h"
#include "recorded_request.h"
#include "simulated_report.h"

#include <QJsonArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class ControlApi;

class ServiceSimulator final : public QObject
{
    Q_OBJECT

public:
    explicit ServiceSimulator(QObject *parent = nullptr);
    ~ServiceSimulator() override;

    // Listens on 127.0.0.1; port 0 takes a free one.
    bool listen(quint16 port = 0);
    void close();
    QString errorString() const { return m_server.errorString(); }
    quint16 port() const { return m_server.port(); }
    // "http://127.0.0.1:PORT", the address the station's API paths are appended to.
    QUrl baseUrl() const;

    void addAccount(const SimulatedAccount &account);
    QList<SimulatedAccount> accounts() const { return m_accounts.accounts(); }
    // A token that the latest-services and PDF calls accept, as a login would issue it.
    QString issueToken() { return m_accounts.issueToken(); }
    bool revokeToken(const QString &token) { return m_accounts.revoke(token); }
    int revokeAllTokens() { return m_accounts.revokeAll(); }
    bool keepTokensIn(const QString &path) { return m_accounts.keepTokensIn(path); }
    int activeTokenCount() const { return m_accounts.activeTokenCount(); }

    // Stores a report and returns it as stored. Missing parts are filled in: the id with the next
    // number, the end with now, the car number and driver with demo data, the duration from
    // start and end (or a random trip), the start from end and duration. A report with the id of
    // a stored one replaces it.
    SimulatedReport addReport(SimulatedReport report);
    QList<SimulatedReport> reports() const { return m_reports; }
    // The report as the latest-services call lists it.
    QJsonObject reportJson(const SimulatedReport &report) const;

    // The size every PDF without a size of its own is padded to; 0 turns padding off.
    void setDefaultPdfSizeBytes(qint64 bytes) { m_defaultPdfSizeBytes = qMax<qint64>(0, bytes); }
    qint64 defaultPdfSizeBytes() const { return m_defaultPdfSizeBytes; }
    // On: one PDF, of a demo report rendered once, answers for every stored report instead of its
    // own rendering (which costs about 100 ms), followed by a comment line "%report ID" that tells
    // the prints apart. Off: each report is rendered again.
    void useStandInPdf(bool on);
    bool usesStandInPdf() const { return !m_standInPdf.isEmpty(); }

    void injectFault(SimulatedRoute route, const Fault &fault) { m_faults.add(route, fault); }
    // Entries added as they are to the end of every latest-services answer, such as one a station
    // cannot read; empty for none. reset() keeps them.
    void setExtraLatestEntries(QJsonArray entries) { m_extraLatestEntries = std::move(entries); }
    QJsonArray extraLatestEntries() const { return m_extraLatestEntries; }

    // The server's clock, which every answer's Date header tells: the computer's by default.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QList<RecordedRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // Completes a new service with demo data every interval.
    void startDemo(std::chrono::milliseconds interval);
    void stopDemo() { m_demoTimer.stop(); }
    bool isDemoRunning() const { return m_demoTimer.isActive(); }
    std::chrono::milliseconds demoInterval() const { return m_demoTimer.intervalAsDuration(); }

    // Forgets reports, tokens, armed faults, the request log, the default PDF size and the stand-in
    // PDF. Accounts and the demo stay; report numbers keep counting, so no id is ever given out
    // twice.
    void reset();

signals:
    void requestRecorded(const RecordedRequest &request);
    void reportAdded(const SimulatedReport &report);

private:
    // The report with its missing parts filled in, as addReport() describes.
    SimulatedReport filledIn(SimulatedReport report);
    HttpAnswer handle(const HttpRequest &request);
    HttpResponse answer(const HttpRequest &request, std::optional<SimulatedRoute> route);
    HttpResponse login(const HttpRequest &request);
    HttpResponse latestServices(const HttpRequest &request) const;
    HttpResponse reportPdf(const HttpRequest &request) const;
    bool isAuthorised(const HttpRequest &request) const;

    HttpServer m_server;
    std::unique_ptr<ControlApi> m_control;
    AccountRegistry m_accounts;
    FaultPlan m_faults;
    QList<SimulatedReport> m_reports;
    QJsonArray m_extraLatestEntries;
    QList<RecordedRequest> m_requests;
    DemoData m_demoData;
    QTimer m_demoTimer;
    qint64 m_defaultPdfSizeBytes = 0;
    QByteArray m_standInPdf;
    int m_nextReportNumber = 1001;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};
