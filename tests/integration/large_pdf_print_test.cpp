// A large report printed through the real print system (a private cupsd with a queue on a virtual
// printer, scripts/services/print-stack) while the station's memory stays flat: the PDF goes from
// the network into a file and from the file to the print system in chunks. The service simulator
// runs as a copy of this program, since it builds each PDF in memory and that must not count as
// the station's.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/data/downloaded_pdf.h"
#include "core/features/home/data/print_system_repository.h"
#include "core/features/home/engine/report_admission.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/credential_store_plugin.h"
#include "printing_registration.h"
#include "service_simulator.h"

#include "await_outcome.h"
#include "fake_credential_store.h"
#include "fake_plugins.h"
#include "simulator_requests.h"
#include "station_fixture.h"
#include "test_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTextStream>

namespace {

constexpr qint64 largePdfBytes = qint64(50) * 1000 * 1000;
constexpr qint64 allowedGrowthKiB = 8 * 1024;
const QString reportId = QStringLiteral("LARGE-1");

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the high-water mark of resident memory to what is resident now.
bool resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// The copy of this program that serves: a simulator whose PDFs have largePdfBytes, with one
// report completed just now. Its first lines are its address and a token.
int serveAsSimulator(int argc, char *argv[])
{
    QGuiApplication application(argc, argv); // PDFs need fonts, not a screen
    ServiceSimulator simulator;
    if (!simulator.listen())
        return 1;
    serveOnVirtualTime(simulator);
    simulator.setDefaultPdfSizeBytes(largePdfBytes);
    SimulatedReport report;
    report.id = reportId;
    report.end = QDateTime::currentDateTime().addSecs(-5);
    simulator.addReport(report);
    QTextStream out(stdout);
    out << simulator.baseUrl().toString() << '\n' << simulator.issueToken() << Qt::endl;
    return QGuiApplication::exec();
}

} // namespace

class LargePdfPrintTest final : public QObject
{
    Q_OBJECT

private:
    PrintStackServices m_services;
    QProcess m_simulator;
    std::unique_ptr<StationFixture> m_station;

    Ref &ref() { return m_station->ref(); }
    std::shared_ptr<HomePageService> service() { return ref().read(homePageServiceProvider); }

    // One line for each document the virtual printer received.
    qsizetype jobLogLines()
    {
        QFile log(m_services.jobLog);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    }

private slots:
    void initTestCase()
    {
        TARV_REQUIRE_SERVICE(missingPrintStack());
        m_services = printStackServices();
        m_simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_simulator.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
        QVERIFY(m_simulator.waitForStarted());
        const auto nextLine = [this] {
            while (!m_simulator.canReadLine())
                if (!m_simulator.waitForReadyRead(30000))
                    return QString();
            return QString::fromUtf8(m_simulator.readLine().trimmed());
        };
        const QUrl baseUrl(nextLine());
        const QString token = nextLine();
        QVERIFY2(baseUrl.isValid() && !token.isEmpty(), "the simulator did not start");

        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->items.insert(QStringLiteral("personal_token"), token);
        // The real print system works in real time.
        m_station = std::make_unique<StationFixture>(std::make_shared<RealClock>());
        m_station->registerPlugin(QStringLiteral("printing"), registerPrintingPlugin);
        m_station->provide<CredentialStorePlugin>(credentials);
        m_station->provide<PreferencesPlugin>(std::make_shared<FakePreferences>());
        m_station->configure(QStringLiteral("BASE_URL=") + baseUrl.toString() +
                             QStringLiteral("\nDO_PRINTING=true\n"));
        m_station->keepStationFilesIn();
        ref().read(delayControllerProvider)->setText(QStringLiteral("0"));
        ref().set(selectedPrinterUrlProvider, m_services.printerUrl);
    }

    void cleanupTestCase()
    {
        m_station.reset();
        if (m_simulator.state() != QProcess::NotRunning) {
            m_simulator.kill(); // the copy this test started
            m_simulator.waitForFinished();
        }
    }

    // The peak while printing (the high-water mark, reset just before) stays within a few MiB of
    // the resident memory before, far below the size of the PDF.
    void aLargePdfIsPrintedWithoutGrowingTheStationsMemory()
    {
        // The print system's library (loaded on first use, with a dozen of its own) is not the
        // PDF's memory: it is loaded before the measure starts, as a running station has it.
        QVERIFY(!awaited(ref().read(printSystemRepositoryProvider)->listPrinters()).isEmpty());
        const qsizetype jobsBefore = jobLogLines();
        const qint64 before = statusKiB("VmRSS");
        QVERIFY(before > 0);
        QVERIFY(resetPeakResident());
        // One poll: the answer (one report) is small beside the PDF.
        const auto polled = awaitOutcome(service()->engine()->poll());
        const qint64 peak = statusKiB("VmHWM");
        const qint64 after = statusKiB("VmRSS");

        QCOMPARE(polled.value->size(), 1);
        QCOMPARE(polled.value->first().id(), std::optional<QString>(reportId));
        QCOMPARE(ref().read(reportListProvider).first().printed(), std::optional<bool>(true));
        QTRY_COMPARE_WITH_TIMEOUT(jobLogLines(), jobsBefore + 1, 60000);
        const QString figures =
            QStringLiteral("resident before %1 KiB, peak while printing %2 KiB, after %3 KiB")
                .arg(before)
                .arg(peak)
                .arg(after);
        qInfo().noquote() << figures;
        QVERIFY2(peak < before + allowedGrowthKiB, qPrintable(figures));
        // It was the large PDF that went to the print system, and its file is gone.
        QVERIFY(m_station->loggedMessages(QStringLiteral("info"))
                    .contains(QStringLiteral("Printing a PDF of %1 bytes on %2")
                                  .arg(largePdfBytes)
                                  .arg(m_services.printerUrl)));
        QVERIFY(QDir(DownloadedPdf::folder()).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serveAsSimulator(argc, argv);
    QApplication application(argc, argv);
    LargePdfPrintTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "large_pdf_print_test.moc"
