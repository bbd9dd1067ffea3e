#include "core/features/home/engine/fetch_window.h"
#include "core/features/home/engine/report_admission.h"

#include "station_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

Report reportWithId(std::optional<QString> id)
{
    return Report(std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt,
                  std::move(id));
}

QList<Report> numbered(const QString &prefix, int count)
{
    QList<Report> reports;
    for (int i = 0; i < count; ++i)
        reports.append(reportWithId(prefix + QString::number(i)));
    return reports;
}

QStringList idsOf(const QList<Report> &reports)
{
    QStringList ids;
    for (const Report &report : reports)
        ids.append(report.id().value_or(QStringLiteral("<none>")));
    return ids;
}

} // namespace

class ReportAdmissionTest final : public QObject
{
    Q_OBJECT

private slots:
    void onlyIdsNeverSeenAreNew()
    {
        ReceivedReportIds received;
        const Report first = reportWithId(QStringLiteral("A")).copyWith(false);
        const QList<Report> batch{first, reportWithId(QStringLiteral("B")),
                                  reportWithId(QStringLiteral("A"))};
        Admission admission = admitBatch({}, batch, received);
        QCOMPARE(idsOf(admission.newReports), (QStringList{"A", "B"}));
        // The first of two duplicates is the one admitted.
        QCOMPARE(admission.newReports.first().printed(), std::optional<bool>(false));
        QCOMPARE(admission.listed, admission.newReports);

        // Across batches, also when the list no longer holds the report (after a logout).
        admission = admitBatch(
            {}, {reportWithId(QStringLiteral("B")), reportWithId(QStringLiteral("C"))}, received);
        QCOMPARE(idsOf(admission.newReports), QStringList{"C"});
        QCOMPARE(idsOf(admission.listed), QStringList{"C"});
    }

    void aMissingIdIsNewOnlyOnce()
    {
        ReceivedReportIds received;
        auto admission =
            admitBatch({}, {reportWithId(std::nullopt), reportWithId(std::nullopt)}, received);
        QCOMPARE(admission.newReports.size(), 1);
        admission = admitBatch(admission.listed, {reportWithId(std::nullopt)}, received);
        QVERIFY(admission.newReports.isEmpty());
        QCOMPARE(admission.listed.size(), 1);
        QVERIFY(!received.insert(std::nullopt));
        // A missing id and the text "" are different ids.
        QVERIFY(received.insert(QString()));
    }

    void theListKeepsTheNewest_data()
    {
        QTest::addColumn<int>("listedBefore");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<int>("expectedLength");
        QTest::newRow("fits") << 40 << 9 << 49;
        QTest::newRow("one over") << 49 << 1 << 49;
        QTest::newRow("45 and 10") << 45 << 10 << 49;
        QTest::newRow("empty and 60") << 0 << 60 << 49;
        QTest::newRow("nothing new") << 49 << 0 << 49;
    }
    void theListKeepsTheNewest()
    {
        QFETCH(int, listedBefore);
        QFETCH(int, newCount);
        QFETCH(int, expectedLength);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-");
        ReceivedReportIds received;
        const QList<Report> listed = numbered(tag + QStringLiteral("old"), listedBefore);
        for (const Report &report : listed)
            received.insert(report.id());
        const QList<Report> batch = numbered(tag + QStringLiteral("new"), newCount);

        const Admission admission = admitBatch(listed, batch, received);
        // Every new report is printed, also those that no longer fit the list.
        QCOMPARE(admission.newReports, batch);
        QCOMPARE(admission.listed.size(), expectedLength);
        // The list is the tail of everything in arrival order.
        QCOMPARE(admission.listed, (listed + batch).mid(listedBefore + newCount - expectedLength));
    }

    void idsAreForgottenInArrivalOrderAndASetBackClockForgetsLess()
    {
        const StationFixture station;
        FakeClock &clock = station.clock();
        ReceivedReportIds received;
        received.insert(QStringLiteral("A"));
        received.insert(std::nullopt);
        clock.advance(1h);
        received.insert(QStringLiteral("B"));
        clock.setNow(clock.now().addSecs(-2 * 3600)); // set back to 08:00
        received.insert(QStringLiteral("C"));

        received.forgetAdmittedBefore(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
        QVERIFY(!received.contains(QStringLiteral("A")));
        // "C" came after "B", which is kept, so it stays although its moment is earlier.
        QVERIFY(received.contains(QStringLiteral("B")));
        QVERIFY(received.contains(QStringLiteral("C")));
        QVERIFY(received.contains(std::nullopt)); // never forgotten
        received.forgetAdmittedBefore(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        QCOMPARE(received.size(), 1);
        QVERIFY(received.insert(QStringLiteral("A")));
    }

    void aForgottenIdTheStateFileKnowsIsNotAdmittedAgain()
    {
        ReceivedReportIds received;
        const QSet<QString> takenOn{QStringLiteral("settled"), QStringLiteral("pending")};
        const auto admission = admitBatch(
            {},
            {reportWithId(QStringLiteral("settled")), reportWithId(QStringLiteral("new")),
             reportWithId(QStringLiteral("pending")), reportWithId(std::nullopt)},
            received, [&](const QString &id) { return takenOn.contains(id); });
        QCOMPARE(idsOf(admission.newReports), (QStringList{"new", "<none>"}));
        QVERIFY(!received.contains(QStringLiteral("settled")));
    }

    // A week of polls, one new report each minute: the memory keeps what the next windows and
    // the margin can reach, and stays that size.
    void overAWeekTheMemoryStaysFlat()
    {
        const StationFixture station;
        FakeClock &clock = station.clock();
        ReceivedReportIds received;
        QList<Report> listed;
        qsizetype largest = 0;
        const int polls = 7 * 24 * 60;
        for (int poll = 0; poll < polls; ++poll) {
            clock.advance(1min);
            const QDateTime reference = referenceMoment(clock.now());
            // Each window overlaps the last one: the report of the previous minute comes again.
            QList<Report> batch{reportWithId(QString::number(poll))};
            if (poll > 0)
                batch.prepend(reportWithId(QString::number(poll - 1)));
            const Admission admission = admitBatch(listed, batch, received);
            QCOMPARE(idsOf(admission.newReports), QStringList{QString::number(poll)});
            listed = admission.listed;
            received.forgetAdmittedBefore(*forgetIdsAdmittedBefore(reference));
            largest = std::max(largest, received.size());
        }
        // Two hours and a window's worth of minutes.
        QVERIFY2(largest <= 2 * 60 + 2, qPrintable(QString::number(largest)));
        QCOMPARE(received.size(), largest);
    }
};

QTEST_GUILESS_MAIN(ReportAdmissionTest)
#include "report_admission_test.moc"
