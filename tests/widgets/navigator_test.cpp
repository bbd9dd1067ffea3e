/*
 * Tests the app's navigator: exact-match route names, a global context that exists only while an
 * AppRoot lives, replacing the route stack, and pushing and popping pages. It also checks dialogs
 * whose awaited result completes when the navigator removes them. Each test builds its own AppRoot
 * and reaches the navigator through root.app(). A dialog shown with showDialog gives back an
 * awaitable task, which QCoro::waitFor runs to its end to read the dialog's int result.
 */
#include "core/platform/cells/cells.h"
#include "ui/my_app.h"
#include "ui/platform/navigation/navigation_service.h"
#include "ui/platform/navigation/navigator.h"
#include "ui/routing/app_router.h"

#include <QDialog>
#include <QTest>

class NavigatorTest final : public QObject
{
    Q_OBJECT

private slots:
    void routeTableKnowsTwoNames()
    {
        AppRouter router;
        // Only these two names resolve, and the route found carries back the same name that was
        // asked for.
        QCOMPARE(router.getRoute({"/home"})->settings.name, QStringLiteral("/home"));
        QCOMPARE(router.getRoute({"/login"})->settings.name, QStringLiteral("/login"));
        // A name that differs in case, lacks the slash, is the bare root or is simply unlisted is
        // unknown, so matching is exact.
        for (const char *name : {"/Home", "/", "home", "/settings"}) {
            try {
                router.getRoute({QString::fromLatin1(name)});
                // Getting here means a lookup that should have thrown returned a route; the name
                // becomes the failure message.
                QFAIL(name);
            } catch (const RouteNotFoundError &error) {
                // The error text is the same whichever name was asked for.
                QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Route not found"));
            }
        }
    }

    void globalContextExistsOnceTheRootViewIsBuilt()
    {
        // No AppRoot exists yet, so there is no context; this also catches a context left over
        // from an earlier test.
        QVERIFY(!globalContext());
        {
            AppRoot root;
            QVERIFY(globalContext());
            // The global context is the app's navigator itself, and before any route is pushed it
            // shows the auth check page.
            QCOMPARE(globalContext().data(), root.app()->navigator());
            QCOMPARE(root.app()->navigator()->currentPage()->objectName(),
                     QStringLiteral("authCheckPage"));
        }
        // Destroying the root clears the global context again, so the context never outlives its
        // navigator.
        QVERIFY(!globalContext());
    }

    void replacingTheStackLeavesOnlyTheNewRouteAndNoDialog()
    {
        AppRoot root;
        root.show();
        Navigator *navigator = root.app()->navigator();
        navigator->pushNamedAndRemoveAll("/home");
        auto *dialog = new QDialog();
        // The open dialog counts as a route, so /home plus the dialog makes two.
        auto shown = navigator->showDialog(dialog);
        QCOMPARE(navigator->routeCount(), 2);
        QVERIFY(dialog->isVisible());

        // Three replacements in a row check that each one clears the whole stack, the dialog
        // included.
        navigator->pushNamedAndRemoveAll("/login");
        navigator->pushNamedAndRemoveAll("/home");
        navigator->pushNamedAndRemoveAll("/login");
        QCOMPARE(navigator->routeNames(), QStringList{"/login"});
        QVERIFY(navigator->openDialogs().isEmpty());
        // A dialog removed by the navigator still completes its awaited result, as Rejected,
        // rather than leaving it pending.
        QCOMPARE(QCoro::waitFor(std::move(shown)), int(QDialog::Rejected));
        QCOMPARE(navigator->currentPage()->objectName(), QStringLiteral("logInPage"));
    }

    void unknownRouteLeavesTheStackAsItWas()
    {
        AppRoot root;
        Navigator *navigator = root.app()->navigator();
        navigator->pushNamedAndRemoveAll("/login");
        // The unknown name throws before anything is removed, so the /login stack is kept as it
        // was.
        QVERIFY_THROWS_EXCEPTION(RouteNotFoundError, navigator->pushNamedAndRemoveAll("/nowhere"));
        QCOMPARE(navigator->routeNames(), QStringList{"/login"});
    }

    void pushAndPop()
    {
        AppRoot root;
        Navigator *navigator = root.app()->navigator();
        navigator->pushNamedAndRemoveAll("/home");
        auto *logs = new QWidget();
        navigator->push(logs, "logs");
        QCOMPARE(navigator->currentPage(), logs);
        navigator->pop();
        QCOMPARE(navigator->currentPage()->objectName(), QStringLiteral("homePage"));
        navigator->pop(); // never below the last route
        QCOMPARE(navigator->routeCount(), 1);

        auto *dialog = new QDialog();
        auto result = navigator->showDialog(dialog);
        // Popping while a dialog is open closes the dialog as Rejected and keeps the page under
        // it.
        navigator->pop();
        QCOMPARE(QCoro::waitFor(std::move(result)), int(QDialog::Rejected));
        QCOMPARE(navigator->routeNames(), QStringList{"/home"});
    }

    // Its own button and its opener may both close a dialog in the same turn.
    void aDialogClosedTwiceInOneTurnCompletesOnce()
    {
        AppRoot root;
        Navigator *navigator = root.app()->navigator();
        navigator->pushNamedAndRemoveAll("/home");
        auto *dialog = new QDialog();
        int completions = 0;
        // The coroutine counts how many times the awaited result resumes it.
        const auto opener = [&]() -> QCoro::Task<int> {
            const int result = co_await navigator->showDialog(dialog);
            ++completions;
            co_return result;
        };
        auto shown = opener();
        // Both closes land in the same turn; the first one, accept, decides the result.
        dialog->accept();
        dialog->reject();
        QCOMPARE(QCoro::waitFor(std::move(shown)), int(QDialog::Accepted));
        // Gives any queued second completion time to run, so a double resumption would show as a
        // count of two.
        QTest::qWait(20);
        QCOMPARE(completions, 1);
        QCOMPARE(navigator->routeNames(), QStringList{"/home"});
    }
};

// QTEST_MAIN builds the application object and runs every private slot as a test.
QTEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
