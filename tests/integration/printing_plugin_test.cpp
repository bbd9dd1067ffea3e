// The printing plug-in against the real print stack of scripts/services/print-stack: a private
// cupsd with the queue TestPrinter on a virtual IPP Everywhere printer that keeps every document
// it receives and logs each job's attributes. What arrives there is checked with poppler's tools.

#include "printing_registration.h"

#include "core/platform/plugins/printing_plugin.h"

#include "await_outcome.h"
#include "station_fixture.h"
#include "test_services.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Drives the printing plug-in end to end against a running print stack, then checks with poppler's
// command-line tools what the virtual printer actually received. Each test builds a one-page PDF
// carrying a marker word that no other document has, submits it through the plug-in and polls the
// job until it reaches a final state. It then looks for the received copy among the files that
// appeared since a snapshot taken before submitting, and reads that copy's entry in the printer's
// job log. m_queuePaused records a paused queue so that cleanup re-enables it even when a test
// stops early. The 60-second limit only bounds the polling in waitForEnd.
constexpr auto jobEndLimit = std::chrono::seconds(60); // only guards against a hang

// A word found in one test document only, so that its copy at the printer is known for sure even
// when other tests print on the same queue.
QString newMarker()
{
    // The counter is function-static, so markers stay distinct across all tests in one process,
    // and the process id keeps concurrent runs apart; for pid 4711 the third call gives
    // TARV4711x3.
    static int count = 0;
    return QStringLiteral("TARV%1x%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

struct ToolResult
{
    int exitCode = -1;
    QString output;
};

// Runs a command-line tool and returns its exit code with stdout and stderr combined; the combined
// text doubles as the failure message in QVERIFY2.
ToolResult runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // After 30 seconds the result is exit code -1 with an explanatory message in place of tool
    // output, so regex parsing of that output yields zeros rather than stale data.
    if (!process.waitForFinished(30000))
        return {-1, QStringLiteral("%1 did not finish: %2").arg(program, process.errorString())};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// An A4 page in the given orientation with a marker word at a known place and a frame.
QByteArray makePdf(PageOrientation orientation, const QString &marker)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4),
        orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
    // At 72 dots per inch one device unit is one PDF point, so the marker at (100, 150) and the
    // frame are placed in points and the A4 media box is about 595 x 842.
    writer.setResolution(72);
    writer.setTitle(QStringLiteral("Document"));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(24);
    painter.setFont(font);
    // The marker is drawn as a single word, so pdftotext reports it as one bounding box whose size
    // factsOf measures.
    painter.drawText(QPointF(100, 150), marker);
    painter.drawRect(QRectF(50, 50, 300, 200));
    painter.end();
    return buffer.data();
}

// Facts read back from a PDF by pdfinfo and pdftotext; fields stay 0 or empty when a tool fails or
// the marker is not found.
struct PageFacts
{
    int pages = 0;
    QSizeF mediaBox;
    int rotation = 0;
    QSizeF markerSize; // the marker word's box; its sides swap when the page is turned
};

// With -bbox pdftotext lists every word as an element carrying xMin, yMin, xMax and yMax
// attributes, and "-" sends that list to stdout instead of a file.
QString textOf(const QString &pdfPath)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")})
        .output;
}

PageFacts factsOf(const QString &pdfPath, const QString &marker)
{
    PageFacts facts;
    const QString info =
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), pdfPath}).output;
    // An empty capture converts to 0, so a missing "Pages:" line reads as zero pages.
    facts.pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    // Without page options pdfinfo reports the rotation of the first page, which is enough for
    // these one-page documents.
    facts.rotation =
        QRegularExpression(QStringLiteral("Page rot:\\s+(\\d+)")).match(info).captured(1).toInt();
    const auto box =
        QRegularExpression(QStringLiteral("MediaBox:\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)"))
            .match(info);
    // The MediaBox line lists x1 y1 x2 y2, so width is x2 - x1 and height is y2 - y1; "0.00 0.00
    // 595.28 841.89" gives 595.28 x 841.89.
    facts.mediaBox = QSizeF(box.captured(3).toDouble() - box.captured(1).toDouble(),
                            box.captured(4).toDouble() - box.captured(2).toDouble());
    const QString words = textOf(pdfPath);
    // The marker must fill the whole element text between ">" and "<", so a longer word that
    // merely starts with the marker does not match.
    const auto word = QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">%1<")
                                             .arg(marker))
                          .match(words);
    facts.markerSize = QSizeF(word.captured(3).toDouble() - word.captured(1).toDouble(),
                              word.captured(4).toDouble() - word.captured(2).toDouble());
    return facts;
}

bool samePoints(double a, double b)
{
    // A one-point tolerance absorbs rounding in the coordinates the tools print.
    return std::abs(a - b) < 1.0;
}

QSet<QString> receivedFiles(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // Returned as a set so callers can subtract an earlier snapshot.
    return {names.begin(), names.end()};
}

// The documents the virtual printer received since `before` that carry the marker.
QStringList receivedWith(const QString &folder, const QSet<QString> &before, const QString &marker)
{
    QStringList found;
    // Only files that appeared since the snapshot are read, and the marker check then drops
    // documents that other tests printed in the meantime.
    for (const QString &name : receivedFiles(folder) - before) {
        const QString path = QDir(folder).filePath(name);
        // Matching ">marker<" in the bbox output tests for the whole word, so marker TARV1x1 does
        // not match a document carrying TARV1x12.
        if (textOf(path).contains(u'>' + marker + u'<'))
            found.append(path);
    }
    return found;
}

// The printer's log line of one received document: tab-separated NAME=value fields.
QMap<QString, QString> jobLogEntry(const QString &jobLog, const QString &document)
{
    QFile file(jobLog);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Lines are scanned in file order and the first one whose file field equals the path wins; an
    // unreadable log yields an empty map, so the later value checks fail.
    for (const QByteArray &line : file.readAll().split('\n')) {
        QMap<QString, QString> fields;
        for (const QString &field : QString::fromUtf8(line).split(u'\t')) {
            // The split happens at the first '=', so a value may itself contain '=' characters, as
            // the IPP_MEDIA_COL values do.
            const auto equals = field.indexOf(u'=');
            fields.insert(field.left(equals), field.mid(equals + 1));
        }
        if (fields.value(QStringLiteral("file")) == document)
            return fields;
    }
    return {};
}

// Completed, Canceled and Aborted are the final states; waitForEnd stops polling on any of them.
bool hasEnded(PrintJobState state)
{
    return state == PrintJobState::Canceled || state == PrintJobState::Aborted ||
           state == PrintJobState::Completed;
}

} // namespace

// Slots run in declaration order, which libcupsIsLoadedOnFirstUse relies on: it must be the first
// test to touch the plug-in.
class PrintingPluginTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void libcupsIsLoadedOnFirstUse();
    void listsTheQueueWithItsAddress();
    void printsTheDocumentUnscaledInItsOrientation_data();
    void printsTheDocumentUnscaledInItsOrientation();
    void pausedQueueShowsTheStopAndCancelLeavesNoJob();
    void aJobIsFoundAgainByItsDocumentName();
    void badRequestsGetAClearError_data();
    void badRequestsGetAClearError();
    void unreachablePrintSystemGetsAClearError();

private:
    PrintJob submit(const QByteArray &pdf, PageOrientation orientation) const;
    PrintJobStatus waitForEnd(const PrintJob &job) const;
    void setQueuePaused(bool paused);

    // Addresses and paths of the print stack: CUPS server, queue name and URL, the
    // received-documents folder and the job log.
    PrintStackServices m_services;
    StationFixture m_station{std::make_shared<RealClock>()};
    // Filled in initTestCase from the plugin registry; every test calls through it.
    std::shared_ptr<PrintingPlugin> m_printing;
    // True while the queue is disabled, so cleanup can re-enable it after a test that stopped
    // early.
    bool m_queuePaused = false;
};

void PrintingPluginTest::initTestCase()
{
    TARV_REQUIRE_SERVICE(missingPrintStack());
    m_services = printStackServices();
    // Each tool used for checking results or controlling the queue is looked up first, so a
    // missing one fails here with a hint rather than as zero values later.
    for (const char *tool : {"pdfinfo", "pdftotext", "lpstat", "cupsdisable", "cupsenable"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is needed (scripts/install-deps)").arg(tool)));
    // Registering through the station fixture puts the plug-in in PluginRegistry, where the next
    // line finds it.
    m_station.registerPlugin(QStringLiteral("printing"), registerPrintingPlugin);
    m_printing = PluginRegistry::instance().find<PrintingPlugin>();
    QVERIFY(m_printing);
}

void PrintingPluginTest::cleanup()
{
    if (m_queuePaused)
        setQueuePaused(false);
}

PrintJob PrintingPluginTest::submit(const QByteArray &pdf, PageOrientation orientation) const
{
    PrintJobRequest request;
    request.printerUrl = m_services.printerUrl;
    request.pdf = pdf;
    request.orientation = orientation;
    // awaited blocks until the plug-in delivers its result.
    return awaited(m_printing->submit(request));
}

PrintJobStatus PrintingPluginTest::waitForEnd(const PrintJob &job) const
{
    QDeadlineTimer deadline(jobEndLimit);
    PrintJobStatus status = awaited(m_printing->status(job));
    // Polls every 100 ms; once the deadline passes it returns the last non-final status, so the
    // caller's QCOMPARE against Completed fails instead of hanging.
    while (!hasEnded(status.state) && !deadline.hasExpired()) {
        QTest::qWait(100);
        status = awaited(m_printing->status(job));
    }
    return status;
}

void PrintingPluginTest::setQueuePaused(bool paused)
{
    // cupsdisable stops the queue, so jobs wait in it while it keeps accepting them, and
    // cupsenable starts it again; -h aims both at the test's own CUPS server.
    const auto result =
        runTool(paused ? QStringLiteral("cupsdisable") : QStringLiteral("cupsenable"),
                {QStringLiteral("-h"), m_services.cupsServer, m_services.printerName});
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    // Updated only after the command succeeded, because a failing QVERIFY2 returns before this
    // line.
    m_queuePaused = paused;
}

// A station on its login screen has no use for libcups and what it brings (TLS, Kerberos,
// service discovery): the library comes with the first call to the print system.
void PrintingPluginTest::libcupsIsLoadedOnFirstUse()
{
    // /proc/self/maps lists every file mapped into this process, so a libcups entry means the
    // library has been loaded.
    const auto cupsMapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcups.so");
    };
    QVERIFY2(!cupsMapped(), "libcups was loaded before the print system was asked anything");
    // Any call to the print system serves; listPrinters is the cheapest one.
    awaited(m_printing->listPrinters());
    QVERIFY(cupsMapped());
}

void PrintingPluginTest::listsTheQueueWithItsAddress()
{
    const QList<PrinterInfo> printers = awaited(m_printing->listPrinters());
    // The queue is matched by its name, then its reported URL must equal the configured one.
    const auto queue = std::find_if(printers.begin(), printers.end(), [this](const PrinterInfo &p) {
        return p.name == m_services.printerName;
    });
    QVERIFY2(queue != printers.end(), qPrintable(m_services.printerName + u" is not listed"));
    QCOMPARE(queue->url, m_services.printerUrl);
}

void PrintingPluginTest::printsTheDocumentUnscaledInItsOrientation_data()
{
    QTest::addColumn<PageOrientation>("orientation");
    QTest::addColumn<int>("rotation"); // how the print system turns the page onto the A4 sheet

    // Landscape content is turned a quarter onto the portrait sheet; without the landscape
    // request the print system would turn it the other way (90).
    QTest::newRow("landscape") << PageOrientation::Landscape << 270;
    // Portrait content already fits the portrait sheet, so no rotation is expected.
    QTest::newRow("portrait") << PageOrientation::Portrait << 0;
}

void PrintingPluginTest::printsTheDocumentUnscaledInItsOrientation()
{
    QFETCH(PageOrientation, orientation);
    QFETCH(int, rotation);

    const QString marker = newMarker();
    const QByteArray pdf = makePdf(orientation, marker);
    // The sent PDF goes to a temporary file so the same poppler tools can measure it; these facts
    // are the reference for the received copy.
    QTemporaryFile original;
    QVERIFY(original.open());
    original.write(pdf);
    original.flush();
    const PageFacts sent = factsOf(original.fileName(), marker);
    // A zero width means pdftotext did not find the marker, and every later size comparison would
    // be meaningless.
    QVERIFY2(sent.markerSize.width() > 0, "the marker is not in the test document");

    // Snapshot before submitting, so only files that arrive for this job are examined.
    const QSet<QString> before = receivedFiles(m_services.receivedDocuments);
    const PrintJob job = submit(pdf, orientation);
    QVERIFY(job.id > 0);
    QCOMPARE(job.printerUrl, m_services.printerUrl);
    QCOMPARE(waitForEnd(job).state, PrintJobState::Completed);

    // Arrived once, as the job "Document" on A4.
    QTRY_VERIFY(!receivedWith(m_services.receivedDocuments, before, marker).isEmpty());
    // Read again after the retry so the count below reflects the settled folder.
    const QStringList arrived = receivedWith(m_services.receivedDocuments, before, marker);
    QCOMPARE(arrived.size(), 1);
    const auto logged = jobLogEntry(m_services.jobLog, arrived.constFirst());
    QCOMPARE(logged.value(QStringLiteral("IPP_JOB_NAME")), QStringLiteral("Document"));
    // IPP media sizes are in hundredths of a millimetre, so 21000 by 29700 is 210 by 297 mm, which
    // is A4.
    QVERIFY2(logged.value(QStringLiteral("IPP_MEDIA_COL"))
                 .contains(QLatin1String("x-dimension=21000 y-dimension=29700")),
             qPrintable(logged.value(QStringLiteral("IPP_MEDIA_COL"))));

    // The page keeps its size and orientation and its content is not scaled.
    const PageFacts printed = factsOf(arrived.constFirst(), marker);
    QCOMPARE(printed.pages, 1);
    QVERIFY2(samePoints(printed.mediaBox.width(), sent.mediaBox.width()) &&
                 samePoints(printed.mediaBox.height(), sent.mediaBox.height()),
             qPrintable(QStringLiteral("media box %1 x %2")
                            .arg(printed.mediaBox.width())
                            .arg(printed.mediaBox.height())));
    QCOMPARE(printed.rotation, rotation);
    // At 90 or 270 degrees the marker's box on the printed page is turned, so its width and height
    // swap; with rotation 270, 270 % 180 is 90, non-zero, so the box is transposed, while rotation
    // 0 keeps it as it is. Equal sizes then show the content was not scaled.
    const QSizeF upright = rotation % 180 ? printed.markerSize.transposed() : printed.markerSize;
    QVERIFY2(samePoints(upright.width(), sent.markerSize.width()) &&
                 samePoints(upright.height(), sent.markerSize.height()),
             qPrintable(QStringLiteral("marker %1 x %2, sent %3 x %4")
                            .arg(upright.width())
                            .arg(upright.height())
                            .arg(sent.markerSize.width())
                            .arg(sent.markerSize.height())));
}

void PrintingPluginTest::pausedQueueShowsTheStopAndCancelLeavesNoJob()
{
    // The queue is paused before the snapshot and the submission, so the job has to wait in it as
    // Pending.
    setQueuePaused(true);
    const QSet<QString> before = receivedFiles(m_services.receivedDocuments);
    const QString canceledMarker = newMarker();
    const PrintJob held =
        submit(makePdf(PageOrientation::Portrait, canceledMarker), PageOrientation::Portrait);

    const PrintJobStatus waiting = awaited(m_printing->status(held));
    QCOMPARE(waiting.state, PrintJobState::Pending);
    QVERIFY(waiting.printerStopped);
    // A paused queue still takes jobs; only its processing stops.
    QVERIFY(waiting.printerAccepting);
    QVERIFY2(waiting.printerStateReasons.contains(QLatin1String("paused")),
             qPrintable(waiting.printerStateReasons));

    awaited(m_printing->cancel(held));
    QCOMPARE(awaited(m_printing->status(held)).state, PrintJobState::Canceled);
    // Canceling again, once the job has ended, is not a failure.
    QCOMPARE(failureOf(m_printing->cancel(held)), QString());

    // Re-enabled before lpstat so that a job still in the queue would be listed while the queue
    // runs.
    setQueuePaused(false);
    const auto active =
        runTool(QStringLiteral("lpstat"), {QStringLiteral("-h"), m_services.cupsServer,
                                           QStringLiteral("-o"), m_services.printerName});
    // lpstat -o lines name jobs as queue-id followed by a space, so "-12 " finds job 12 but not
    // job 123.
    QVERIFY2(!active.output.contains(QStringLiteral("-%1 ").arg(held.id)),
             qPrintable(active.output));
    // The queue runs again, and jobs leave it in order: once the next job has arrived, the
    // canceled one would have arrived before it.
    const QString nextMarker = newMarker();
    const PrintJob next =
        submit(makePdf(PageOrientation::Portrait, nextMarker), PageOrientation::Portrait);
    // Waiting for the next job to complete and arrive bounds the time the canceled job would have
    // needed to arrive.
    QCOMPARE(waitForEnd(next).state, PrintJobState::Completed);
    QTRY_COMPARE(receivedWith(m_services.receivedDocuments, before, nextMarker).size(), 1);
    QCOMPARE(receivedWith(m_services.receivedDocuments, before, canceledMarker), QStringList());
}

void PrintingPluginTest::aJobIsFoundAgainByItsDocumentName()
{
    const QString marker = newMarker();
    PrintJobRequest request;
    request.printerUrl = m_services.printerUrl;
    request.pdf = makePdf(PageOrientation::Portrait, marker);
    // The marker makes the document name unique, so findJob cannot match a job from an earlier
    // run.
    request.documentName = QStringLiteral("Report ") + marker;
    const QSet<QString> before = receivedFiles(m_services.receivedDocuments);
    const PrintJob job = awaited(m_printing->submit(request));
    QCOMPARE(waitForEnd(job).state, PrintJobState::Completed);

    // Found after it ended, by the name of its document; the job keeps its own name.
    const auto found = awaited(m_printing->findJob(m_services.printerUrl, request.documentName));
    QVERIFY(found.has_value());
    QCOMPARE(found->id, job.id);
    QCOMPARE(found->printerUrl, m_services.printerUrl);
    QTRY_COMPARE(receivedWith(m_services.receivedDocuments, before, marker).size(), 1);
    const auto logged = jobLogEntry(
        m_services.jobLog, receivedWith(m_services.receivedDocuments, before, marker).first());
    // The logged job name is still "Document", not the document name used for the lookup.
    QCOMPARE(logged.value(QStringLiteral("IPP_JOB_NAME")), QStringLiteral("Document"));

    // A fresh marker gives a name that was never submitted, which must yield no job.
    const auto unknown = awaited(
        m_printing->findJob(m_services.printerUrl, QStringLiteral("Report ") + newMarker()));
    QVERIFY(!unknown.has_value());
}

void PrintingPluginTest::badRequestsGetAClearError_data()
{
    QTest::addColumn<QString>("printerUrl");
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<QString>("expected");

    const QString services = printStackServices().printerUrl;
    // An unknown queue address is made from the real one by replacing the queue name.
    const QString unknown =
        QString(services).replace(printStackServices().printerName, QStringLiteral("NoSuchQueue"));
    QTest::newRow("unknown printer")
        << unknown << makePdf(PageOrientation::Portrait, newMarker())
        << QStringLiteral("has no printer with the address %1").arg(unknown);
    QTest::newRow("empty document") << services << QByteArray() << QStringLiteral("is empty");
}

void PrintingPluginTest::badRequestsGetAClearError()
{
    QFETCH(QString, printerUrl);
    QFETCH(QByteArray, pdf);
    QFETCH(QString, expected);

    PrintJobRequest request;
    request.printerUrl = printerUrl;
    request.pdf = pdf;
    // failureOf yields the message of the failed call, which must contain the expected wording.
    const QString failure = failureOf(m_printing->submit(request));
    QVERIFY2(failure.contains(expected), qPrintable(failure));
}

void PrintingPluginTest::unreachablePrintSystemGetsAClearError()
{
    // Listening on a free port and closing again leaves an address where connections are refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    // CUPS_SERVER is the environment variable through which libcups picks its server; it is
    // restored before any assertion, so a failing check cannot leave later tests on the dead
    // address.
    const QByteArray saved = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", address.toUtf8());
    const QString listing = failureOf(m_printing->listPrinters());
    PrintJobRequest request;
    request.printerUrl = m_services.printerUrl;
    request.pdf = makePdf(PageOrientation::Portrait, newMarker());
    const QString printing = failureOf(m_printing->submit(request));
    qputenv("CUPS_SERVER", saved);

    const QString expected =
        QStringLiteral("The print system at %1 cannot be reached").arg(address);
    QVERIFY2(listing.contains(expected), qPrintable(listing));
    QVERIFY2(printing.contains(expected), qPrintable(printing));
    // Back on the running scheduler, the plug-in finds it again.
    QVERIFY(!awaited(m_printing->listPrinters()).isEmpty());
}

QTEST_MAIN(PrintingPluginTest)
#include "printing_plugin_test.moc"
