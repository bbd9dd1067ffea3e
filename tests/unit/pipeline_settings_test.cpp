// The stored printing parameters, the service flag and the printer list, through the home
// controller's service on an in-memory preference store.
#include "core/features/home/application/homepage_service.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/preferences/preferences.h"

#include "await_outcome.h"
#include "fake_plugins.h"
#include "fake_printing.h"
#include "station_fixture.h"

#include <QTest>

class PipelineSettingsTest final : public QObject
{
    Q_OBJECT

private:
    // In-memory store that records each write and remove in operations and can be told to fail
    // writes; it outlives restart(), so a restarted station reads what the previous run stored.
    std::shared_ptr<FakePreferences> m_store;
    std::shared_ptr<FakePrinting> m_printing;
    std::unique_ptr<StationFixture> m_station;

    Ref &ref() { return m_station->ref(); }

    std::shared_ptr<HomePageService> service() { return ref().read(homePageServiceProvider); }
    QString text(const TextFieldCell &cell) { return ref().read(cell)->text(); }
    // Field texts in the order top, bottom, left and right margin, scale, delay, then the saved
    // delay, which is the order the expected lists below use.
    QStringList fields()
    {
        return {text(topMarginControllerProvider),  text(bottomMarginControllerProvider),
                text(leftMarginControllerProvider), text(rightMarginControllerProvider),
                text(scaleControllerProvider),      text(delayControllerProvider),
                ref().read(savedDelayProvider)};
    }

private slots:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        m_store = std::make_shared<FakePreferences>();
        m_printing = std::make_shared<FakePrinting>();
        m_station->provide<PreferencesPlugin>(m_store);
        m_station->provide<PrintingPlugin>(m_printing);
    }
    void cleanup() { m_station.reset(); }

    void anEmptyStoreLoadsTheDefaults()
    {
        // Values set before loading show what the load replaces: the top margin goes from 99 back
        // to its default 5 and the service flag to false, while the selected printer is left as it
        // was.
        ref().read(topMarginControllerProvider)->setText(QStringLiteral("99"));
        ref().set(selectedPrinterUrlProvider, QStringLiteral("ipp://kept"));
        ref().set(serviceStartedProvider, true);
        QVERIFY(!awaitOutcome(service()->getUserInfo()).failed());
        QCOMPARE(fields(), (QStringList{"5", "0", "10", "7", "100", "10", "10"}));
        QCOMPARE(ref().read(selectedPrinterUrlProvider), QStringLiteral("ipp://kept"));
        QVERIFY(!ref().read(serviceStartedProvider));
    }

    void whatWasSavedIsStoredAndLoadedAsTyped()
    {
        // The margins and the scale are passed as typed, leading space included, followed by the
        // printer URL, the delay and the report type index.
        QVERIFY(!awaitOutcome(service()->savePrintingParameters(
                                  {{" 3", "4", "7.5", "6", "90"}, "ipp://P", "2", 1}))
                     .failed());
        // Every value goes to the store as one write per key in this order; the report type index
        // is stored as a 64-bit number and the texts unchanged.
        const QStringList writes{"write printer_margin_top_key",
                                 "write printer_margin_bottom_key",
                                 "write printer_margin_left_key",
                                 "write printer_margin_right_key",
                                 "write selected_printer_key",
                                 "write delay_key",
                                 "write scale_value",
                                 "write report_type_index"};
        QCOMPARE(m_store->operations, writes);
        QCOMPARE(m_store->stored.value("report_type_index"), QVariant(qint64(1)));
        QCOMPARE(m_store->stored.value("printer_margin_top_key"), QVariant(QStringLiteral(" 3")));

        QVERIFY(!awaitOutcome(service()->startService()).failed());
        QVERIFY(ref().read(serviceStartedProvider));
        QCOMPARE(*awaitOutcome(ref().read(homePageRepositoryProvider)->getServiceStatus()).value,
                 std::optional<bool>(true));

        // A fresh run reads it all back.
        Preferences::resetInstance();
        m_station->restart();
        QVERIFY(!awaitOutcome(service()->getUserInfo()).failed());
        QCOMPARE(fields(), (QStringList{" 3", "4", "7.5", "6", "90", "2", "2"}));
        QCOMPARE(ref().read(selectedPrinterUrlProvider), QStringLiteral("ipp://P"));
        QVERIFY(ref().read(serviceStartedProvider));
    }

    void aDamagedValueLoadsAsItsDefaultAndTheRestAsStored()
    {
        // Only three keys are stored; the damaged service flag loads as false and is removed from
        // the store, while the stored delay also sets the saved delay.
        m_store->stored = {{"delay_key", "3"},
                           {"printer_margin_top_key", "8"},
                           {"start_service_key", "yes"}}; // not a bool
        const auto outcome = awaitOutcome(service()->getUserInfo());
        QVERIFY(!outcome.failed());
        QCOMPARE(text(delayControllerProvider), QStringLiteral("3"));
        QCOMPARE(ref().read(savedDelayProvider), QStringLiteral("3"));
        QCOMPARE(text(topMarginControllerProvider), QStringLiteral("8"));
        QVERIFY(!ref().read(serviceStartedProvider));
        QVERIFY(!m_store->stored.contains("start_service_key"));
    }

    void choosingAPrinterStoresItAtOnce()
    {
        QVERIFY(!awaitOutcome(service()->savePrinterUrl("ipp://Q")).failed());
        QCOMPARE(m_store->operations, QStringList{"write selected_printer_key"});
        QCOMPARE(m_store->stored.value("selected_printer_key"),
                 QVariant(QStringLiteral("ipp://Q")));
    }

    void aStoreThatCannotWriteLeavesTheServiceStopped()
    {
        // startService still completes without a failure, but the flag, set to true beforehand,
        // ends false because the write did not stick.
        m_store->failWrites = true;
        ref().set(serviceStartedProvider, true);
        QVERIFY(!awaitOutcome(service()->startService()).failed());
        QVERIFY(!ref().read(serviceStartedProvider));
    }

    void theFirstListedPrinterBecomesTheSelection()
    {
        m_printing->printers = {{"ipp://a", "A"}, {"ipp://b", "B"}};
        // The printer list is watched through an observer whose callback ignores the values; the
        // checks read the provider directly.
        QObject view;
        ref().observe(printersProvider, &view, [](const AsyncValue<QList<PrinterInfo>> &) {});
        QTRY_VERIFY(ref().read(printersProvider).hasData());
        QCOMPARE(ref().read(selectedPrinterUrlProvider), QStringLiteral("ipp://a"));
        QVERIFY(m_store->operations.isEmpty()); // not stored by the listing

        // Choosing a URL that is not in the list makes the provider list again, and the new
        // listing does not replace the choice with the first printer.
        const int listings = m_printing->listings;
        ref().set(selectedPrinterUrlProvider, QStringLiteral("ipp://gone"));
        QTRY_VERIFY(m_printing->listings > listings); // another choice lists again
        QTRY_VERIFY(ref().read(printersProvider).hasData());
        QCOMPARE(ref().read(selectedPrinterUrlProvider), QStringLiteral("ipp://gone"));
    }

    void noPrinterLeavesTheSelectionEmpty()
    {
        // No printers are given to the fake here, so the listing is empty and nothing gets
        // selected.
        QTRY_VERIFY(ref().read(printersProvider).hasData());
        QVERIFY(ref().read(printersProvider).value().isEmpty());
        QVERIFY(ref().read(selectedPrinterUrlProvider).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PipelineSettingsTest)
#include "pipeline_settings_test.moc"
