// The first error report of a process, sent by the station's own client to the fake ingest
// endpoint over loopback (--ingest URL, or TARV_TEST_SENTRY_URL; scripts/services/sentry-ingest
// starts one): resident memory before it, at the peak while its frames are looked up and it is
// sent, and after it, split into allocated and file pages; the time from the capture until the
// endpoint holds it, and the peak resident memory of the largest child process (where the lookup
// of names, files and lines runs). One report without frames goes first, so that what any first
// request costs (the network manager, its thread) is not counted.
#include "bench_arguments.h"

#include "core/platform/clock/clock.h"
#include "core/platform/error_reporting/sentry_client.h"

#include "figures_output.h"
#include "process_figures.h"
#include "station_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include <sys/resource.h>

namespace {

// The allocator's and the helper thread's leftovers of the report settle within this.
constexpr int settleMs = 3000;
constexpr int deliveryLimitMs = 120000;

QByteArray ask(QNetworkAccessManager &network, const QUrl &url, bool post)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(post ? network.post(request, QByteArrayLiteral("{}"))
                                              : network.get(request));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return {};
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

// The events the endpoint has accepted, once it holds `count` of them (empty after the limit).
QJsonArray eventsOnceReceived(QNetworkAccessManager &network, const QUrl &ingest, int count,
                              int limitMs)
{
    QJsonArray events;
    (void)QTest::qWaitFor(
        [&] {
            const QJsonObject all =
                QJsonDocument::fromJson(
                    ask(network, ingest.resolved(QUrl(QStringLiteral("/received"))), false))
                    .object();
            events = all.value(QStringLiteral("events")).toArray();
            return events.size() >= count;
        },
        limitMs);
    return events.size() >= count ? events : QJsonArray();
}

QJsonArray framesOf(const QJsonValue &entry)
{
    const QJsonObject event = entry.toObject().value(QStringLiteral("event")).toObject();
    return event.value(QStringLiteral("exception"))
        .toObject()
        .value(QStringLiteral("values"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("stacktrace"))
        .toObject()
        .value(QStringLiteral("frames"))
        .toArray();
}

double mib(qint64 kib)
{
    return kib / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QUrl ingest(
        benchArgument(QStringLiteral("ingest"), qEnvironmentVariable("TARV_TEST_SENTRY_URL")));
    if (!ingest.isValid() || ingest.port() <= 0) {
        qCritical("error_report_memory: no ingest endpoint (--ingest URL or TARV_TEST_SENTRY_URL)");
        return 1;
    }
    StationFixture station(std::make_shared<RealClock>());
    QNetworkAccessManager network;
    if (ask(network, ingest.resolved(QUrl(QStringLiteral("/control/reset"))), true).isEmpty()) {
        qCritical("error_report_memory: the ingest endpoint at %s does not answer",
                  qPrintable(ingest.toString()));
        return 1;
    }

    SentryOptions options;
    options.dsn = QStringLiteral("http://benchkey@127.0.0.1:%1/7").arg(ingest.port());
    options.release = QStringLiteral("bench");
    SentryClient::instance().start(options);

    // A report without frames: the client's first request, not what is measured.
    if (!SentryClient::instance().captureMessage(QStringLiteral("warm-up"), StackTrace()) ||
        eventsOnceReceived(network, ingest, 1, 10000).isEmpty()) {
        qCritical("error_report_memory: the report without frames did not arrive");
        return 1;
    }
    QTest::qWait(settleMs);

    const qint64 before = process_figures::residentKiB();
    const qint64 anonymousBefore = process_figures::anonymousResidentKiB();
    const qint64 fileBefore = process_figures::fileResidentKiB();
    if (!process_figures::resetPeak()) {
        qCritical("error_report_memory: cannot reset the peak resident memory (clear_refs)");
        return 1;
    }
    QElapsedTimer delivery;
    delivery.start();
    // Caught in a call from the event loop, as the station's failures are: the trace runs
    // through the toolkit's libraries.
    bool captured = false;
    QTimer::singleShot(0, &application, [&captured] {
        try {
            throw std::runtime_error("the first error report");
        } catch (...) {
            captured = SentryClient::instance()
                           .captureError(std::current_exception(), StackTrace::current())
                           .has_value();
        }
    });
    if (!QTest::qWaitFor([&captured] { return captured; }, 10000)) {
        qCritical("error_report_memory: the client took no report");
        return 1;
    }
    const QJsonArray events = eventsOnceReceived(network, ingest, 2, deliveryLimitMs);
    const double deliveryMs = delivery.nsecsElapsed() / 1e6;
    const qint64 peak = process_figures::peakResidentKiB();
    if (events.isEmpty()) {
        qCritical("error_report_memory: the error report did not arrive");
        return 1;
    }
    // A figure of a report whose frames are bare addresses would measure a lookup that failed.
    const QJsonArray frames = framesOf(events.at(1));
    const QString innermost =
        frames.isEmpty() ? QString() : frames.last().toObject().value("function").toString();
    if (!innermost.contains(QLatin1String("main"))) {
        qCritical("error_report_memory: the report's innermost frame is not in main(): %s",
                  QJsonDocument(frames).toJson(QJsonDocument::Compact).constData());
        return 1;
    }
    QTest::qWait(settleMs);
    const qint64 after = process_figures::residentKiB();

    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    printFigure(QStringLiteral("error_report.rss_before"), mib(before), "MiB");
    printFigure(QStringLiteral("error_report.rss_peak_above_before"), mib(peak - before), "MiB");
    printFigure(QStringLiteral("error_report.rss_after_above_before"), mib(after - before), "MiB");
    printFigure(QStringLiteral("error_report.anonymous_after_above_before"),
                mib(process_figures::anonymousResidentKiB() - anonymousBefore), "MiB");
    printFigure(QStringLiteral("error_report.file_after_above_before"),
                mib(process_figures::fileResidentKiB() - fileBefore), "MiB");
    printFigure(QStringLiteral("error_report.delivery_ms"), deliveryMs, "ms");
    printFigure(QStringLiteral("error_report.largest_child_peak_rss"), mib(children.ru_maxrss),
                "MiB");
    printFigure(QStringLiteral("error_report.frames"), frames.size(), "frames");
    SentryClient::instance().start({});
    return 0;
}
