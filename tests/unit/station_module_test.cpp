// The loader of the station's own modules: what it finds, and what it says when it finds nothing.
#include "core/platform/plugins/station_module.h"

#include <QTest>

class StationModuleTest final : public QObject
{
    Q_OBJECT

private slots:
    void loadsOrSaysWhy_data();
    void loadsOrSaysWhy();
};

void StationModuleTest::loadsOrSaysWhy_data()
{
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<QString>("failure"); // a part of the reason; empty when it is found

    QTest::newRow("found") << QByteArray("tarv_keychain") << QByteArray("tarvKeychainJobs")
                           << QString();
    QTest::newRow("no such module")
        << QByteArray("tarv_no_such_module") << QByteArray("tarvKeychainJobs")
        << QStringLiteral("/libtarv_no_such_module.so");
    QTest::newRow("no such entry point")
        << QByteArray("tarv_keychain") << QByteArray("tarvNoSuchEntry")
        << QStringLiteral("/libtarv_keychain.so lacks tarvNoSuchEntry");
}

void StationModuleTest::loadsOrSaysWhy()
{
    QFETCH(QByteArray, module);
    QFETCH(QByteArray, symbol);
    QFETCH(QString, failure);

    const StationModuleEntry entry = loadStationModule(module.constData(), symbol.constData());
    QCOMPARE(entry.address != nullptr, failure.isEmpty());
    if (failure.isEmpty())
        QVERIFY(entry.failure.isEmpty());
    else
        QVERIFY2(entry.failure.contains(failure), qPrintable(entry.failure));
}

QTEST_GUILESS_MAIN(StationModuleTest)
#include "station_module_test.moc"
