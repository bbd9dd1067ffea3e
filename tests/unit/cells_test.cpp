#include "core/platform/cells/cells.h"

#include <QCoro/QCoroTimer>
#include <QTest>

namespace {

int counterBuilds = 0;
const ValueCell<int> counterProvider{[](Ref &) {
    ++counterBuilds;
    return 0;
}};
const ValueCell<QString> disposableProvider{[](Ref &) { return QStringLiteral("fresh"); },
                                            CellLifetime::AutoDispose};
const ValueCell<int> doubledProvider{[](Ref &ref) { return ref.observe(counterProvider) * 2; }};
const TextFieldCell marginProvider{textFieldInitializer(QStringLiteral("5"))};

QCoro::Task<int> slowValue(Ref ref)
{
    const int base = ref.observe(counterProvider);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    if (base < 0)
        throw std::runtime_error("negative");
    co_return base + 100;
}
const AsyncCell<int> asyncProvider{[](Ref ref) { return slowValue(ref); }};

class CountingController final : public StateController<int>
{
public:
    CountingController() : StateController(0) {}
    void increment() { setState(state() + 1); }
};
const ControllerCell<CountingController> countingControllerProvider{
    [](Ref &) { return std::make_shared<CountingController>(); }};

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class CellsTest final : public QObject
{
    Q_OBJECT

private slots:
    void valueCellIsBuiltOnFirstUseAndNotifiesObservers()
    {
        CellContainer container;
        Ref ref(container);
        counterBuilds = 0;
        QVERIFY(!container.contains(counterProvider));
        QCOMPARE(ref.read(counterProvider), 0);
        QCOMPARE(counterBuilds, 1);

        QObject view;
        QList<int> seen;
        ref.observe(counterProvider, &view, [&](int value) { seen.append(value); });
        ref.set(counterProvider, 3);
        ref.set(counterProvider, 3); // no change, no notification
        QCOMPARE(seen, QList<int>{3});

        ref.reset(counterProvider);
        QCOMPARE(seen, (QList<int>{3, 0}));
        QCOMPARE(counterBuilds, 2);
    }

    void observationEndsWithTheObservingObject()
    {
        CellContainer container;
        Ref ref(container);
        QList<int> seen;
        {
            QObject view;
            ref.observe(counterProvider, &view, [&](int value) { seen.append(value); });
            ref.set(counterProvider, 1);
        }
        ref.set(counterProvider, 2);
        QCOMPARE(seen, QList<int>{1});
    }

    void builderThatObservesIsBuiltAgain()
    {
        CellContainer container;
        Ref ref(container);
        QCOMPARE(ref.read(doubledProvider), 0);
        ref.set(counterProvider, 21);
        QCOMPARE(ref.read(doubledProvider), 42);
    }

    void autoDisposeCellIsDiscardedWhenItsLastObserverLeaves()
    {
        CellContainer container;
        Ref ref(container);
        auto view = std::make_unique<QObject>();
        ref.observe(disposableProvider, view.get(), [](const QString &) {});
        ref.set(disposableProvider, QStringLiteral("typed"));
        settle();
        QCOMPARE(ref.read(disposableProvider), QStringLiteral("typed"));

        view.reset();
        settle();
        QVERIFY(!container.contains(disposableProvider));
        QCOMPARE(ref.read(disposableProvider), QStringLiteral("fresh"));
    }

    void wholeRunCellsKeepTheirValueWithoutObservers()
    {
        CellContainer container;
        Ref ref(container);
        ref.set(counterProvider, 7);
        settle();
        QCOMPARE(ref.read(counterProvider), 7);
    }

    void textFieldControllerChangesDoNotNotifyCellObservers()
    {
        CellContainer container;
        Ref ref(container);
        QObject view;
        int cellNotifications = 0;
        auto field = ref.observe(marginProvider, &view, [&](auto) { ++cellNotifications; });
        QStringList fieldTexts;
        QObject::connect(field.get(), &TextFieldController::textChanged,
                         [&](const QString &text) { fieldTexts.append(text); });

        ref.read(marginProvider)->setText(QStringLiteral("12"));
        QCOMPARE(fieldTexts, QStringList{QStringLiteral("12")});
        QCOMPARE(cellNotifications, 0);
        QCOMPARE(ref.read(marginProvider).get(), field.get());
        QCOMPARE(field->text(), QStringLiteral("12"));
    }

    void asyncCellGoesFromLoadingToDataAndRebuildsOnDependencyChange()
    {
        CellContainer container;
        Ref ref(container);
        QObject view;
        QList<QString> states;
        auto first = ref.observe(asyncProvider, &view, [&](const AsyncValue<int> &value) {
            states.append(value.isLoading() ? QStringLiteral("loading")
                          : value.hasData() ? QString::number(value.value())
                                            : QStringLiteral("error: ") + value.errorText());
        });
        QVERIFY(first.isLoading());
        QTRY_COMPARE(states, QStringList{QStringLiteral("100")});

        ref.set(counterProvider, -1);
        QTRY_COMPARE(states.last(), QStringLiteral("error: negative"));
        QCOMPARE(states.at(1), QStringLiteral("loading"));
    }

    void staleAsyncResultIsDropped()
    {
        CellContainer container;
        Ref ref(container);
        ref.read(asyncProvider);
        ref.set(counterProvider, 5); // rebuild while the first build still runs
        QTRY_VERIFY(ref.read(asyncProvider).hasData());
        QCOMPARE(ref.read(asyncProvider).value(), 105);
    }

    void controllerStateNotifiesAndControllerKnowsWhenItIsDiscarded()
    {
        CellContainer container;
        Ref ref(container);
        auto view = std::make_unique<QObject>();
        int notified = 0;
        auto controller =
            ref.observe(countingControllerProvider, view.get(), [&](auto) { ++notified; });
        controller->increment();
        QCOMPARE(notified, 1);
        QCOMPARE(ref.read(countingControllerProvider)->state(), 1);
        QVERIFY(controller->isAlive());

        view.reset();
        settle();
        QVERIFY(!controller->isAlive());
        QVERIFY(ref.read(countingControllerProvider) != controller);
    }

    void readOnlyAutoDisposeControllerIsDiscardedAfterUse()
    {
        CellContainer container;
        Ref ref(container);
        auto controller = ref.read(countingControllerProvider);
        QVERIFY(controller->isAlive());
        settle();
        QVERIFY(!controller->isAlive());
    }
};

QTEST_GUILESS_MAIN(CellsTest)
#include "cells_test.moc"
