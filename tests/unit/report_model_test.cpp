#include "core/features/home/domain/report_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class ReportModelTest final : public QObject
{
    Q_OBJECT

private slots:
    void readsAServerReportAndWritesItBack()
    {
        const QJsonObject json{{"url", "http://127.0.0.1:8080/reports/1001/pdf"},
                               {"start", "2024-05-01 08:45:00"},
                               {"end", "2024-05-01 10:00:00"},
                               {"duration", 75},
                               {"driver_name", "山田　太郎"},
                               {"car_number", "品川 300 あ 12-34"},
                               {"id", "1001"}};
        const Report report = Report::fromJson(json);
        QCOMPARE(report.id(), std::optional<QString>(QStringLiteral("1001")));
        QCOMPARE(report.driverName(), std::optional<QString>(QStringLiteral("山田　太郎")));
        QCOMPARE(report.duration(), 75);
        QVERIFY(!report.printed().has_value());
        QCOMPARE(report.toJson(), json);
    }

    void missingAndNullTextsAreAbsent()
    {
        const Report report = Report::fromJson(parse(R"({"duration": 0, "url": null})"));
        QVERIFY(!report.url() && !report.start() && !report.end() && !report.driverName() &&
                !report.carNumber() && !report.id());
        const QJsonObject written = report.toJson();
        QCOMPARE(written.keys().size(), 7);
        QVERIFY(written.value(QStringLiteral("id")).isNull());
        QVERIFY(!written.contains(QStringLiteral("printed")));
    }

    void wrongTypesEndTheParsing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("duration missing") << QByteArray(R"({"id": "1"})");
        QTest::newRow("duration null") << QByteArray(R"({"id": "1", "duration": null})");
        QTest::newRow("duration fraction") << QByteArray(R"({"id": "1", "duration": 12.5})");
        QTest::newRow("duration text") << QByteArray(R"({"id": "1", "duration": "12"})");
        QTest::newRow("id number") << QByteArray(R"({"id": 1001, "duration": 5})");
        QTest::newRow("url list") << QByteArray(R"({"url": [], "duration": 5})");
        QTest::newRow("driver object") << QByteArray(R"({"driver_name": {}, "duration": 5})");
        QTest::newRow("car bool") << QByteArray(R"({"car_number": true, "duration": 5})");
    }
    void wrongTypesEndTheParsing()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ReportFormatError, Report::fromJson(parse(json)));
    }

    void copyWithChangesOnlyThePrintedFlag()
    {
        const Report original(QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("e"), 3,
                              QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("7"));
        const Report printed = original.copyWith(true);
        QCOMPARE(printed.printed(), std::optional<bool>(true));
        QVERIFY(!original.printed().has_value());
        QCOMPARE(printed.toJson(), original.toJson());
        QCOMPARE(printed.copyWith(std::nullopt), original);
    }
};

QTEST_GUILESS_MAIN(ReportModelTest)
#include "report_model_test.moc"
