// The names a report's job carries in the print system: the job's name says which report it is
// (id and car number) and the document's name finds it again after a stop; both within the 255
// bytes of a print system's name, cut between characters, whatever the server sent.
#include "core/features/home/domain/report_model.h"
#include "core/features/home/engine/print_job_names.h"

#include <QTest>

Q_DECLARE_METATYPE(Report)

namespace {

Report reportOf(std::optional<QString> id, std::optional<QString> carNumber)
{
    return Report(QStringLiteral("https://example.test/r.pdf"), std::nullopt, std::nullopt, 0,
                  std::nullopt, std::move(carNumber), std::move(id));
}

} // namespace

class PrintJobNamesTest final : public QObject
{
    Q_OBJECT

private slots:
    void aJobIsNamedByItsReport_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("document");
        QTest::newRow("id and car number")
            << reportOf("R-17", "品川 300 あ 12-34") << "Report R-17 · 品川 300 あ 12-34"
            << "Report R-17";
        QTest::newRow("no car number") << reportOf("R-17", std::nullopt) << "Report R-17"
                                       << "Report R-17";
        QTest::newRow("blank car number") << reportOf("R-17", " ") << "Report R-17"
                                          << "Report R-17";
        QTest::newRow("a line break in the car number")
            << reportOf("R-17", "品川\n300") << "Report R-17 · 品川 300"
            << "Report R-17";
        // "Report R-17 · " is 15 bytes; each 品 is 3: 80 of them fit in the other 240.
        QTest::newRow("a long car number is cut between characters")
            << reportOf("R-17", QString(100, QChar(0x54C1)))
            << QStringLiteral("Report R-17 · ") + QString(80, QChar(0x54C1)) << "Report R-17";
        QTest::newRow("a long id is cut in both names alike")
            << reportOf(QString(300, u'9'), "品川")
            << QStringLiteral("Report ") + QString(248, u'9')
            << QStringLiteral("Report ") + QString(248, u'9');
    }

    void aJobIsNamedByItsReport()
    {
        QFETCH(Report, report);
        QFETCH(QString, job);
        QFETCH(QString, document);
        const PrintJobNames names = printJobNamesOf(report);
        QCOMPARE(names.job, job);
        QCOMPARE(names.document, document);
        QVERIFY(names.job.toUtf8().size() <= 255);
    }

    void aCharacterOutsideTheBasicPlaneIsKeptWholeOrLeftOut()
    {
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes, two units
        QCOMPARE(boundedName(QStringLiteral("ab") + face, 5), QStringLiteral("ab"));
        QCOMPARE(boundedName(QStringLiteral("ab") + face, 6), QStringLiteral("ab") + face);
    }
};

QTEST_GUILESS_MAIN(PrintJobNamesTest)
#include "print_job_names_test.moc"
