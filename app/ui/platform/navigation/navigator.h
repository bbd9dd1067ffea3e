#pragma once

#include "core/platform/screens/navigator_context.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QStackedLayout;
class OverlayLayer;

struct RouteSettings
{
    QString name;
};

// A full-screen page route: what the route table hands the navigator for a name.
struct PageRoute
{
    RouteSettings settings;
    std::function<QWidget *()> buildPage;
};

// The one stack of screens and dialogs of the window. Pages removed from the stack are deleted
// later, so a page may safely navigate away from inside its own handlers.
class Navigator final : public QWidget
{
    Q_OBJECT
public:
    using RouteFactory = std::function<std::unique_ptr<PageRoute>(const RouteSettings &)>;

    Navigator(RouteFactory routeFactory, QWidget *home, QWidget *parent = nullptr);
    ~Navigator() override;

    // Shows the route's screen as the only route: every page and dialog beneath it is removed.
    void pushNamedAndRemoveAll(const QString &name);
    void push(QWidget *page, const QString &name = {});
    // Removes the topmost route, in practice an open dialog.
    void pop();
    // Puts a modal dialog on top of the stack; completes with its result when it is closed.
    QCoro::Task<int> showDialog(QDialog *dialog);

    QStringList routeNames() const;
    int routeCount() const;
    QWidget *currentPage() const;
    QList<QDialog *> openDialogs() const;
    OverlayLayer *overlay() const { return m_overlay; }

signals:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        QString name;
        bool isDialog = false;
    };

    void removeEntry(const Entry &entry);
    void showTopPage();

    RouteFactory m_routeFactory;
    QStackedLayout *m_pages;
    OverlayLayer *m_overlay;
    std::vector<Entry> m_entries;
};

// Free-floating entries (toasts) drawn above the current screen.
class OverlayLayer final : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget *parent);
    void insert(QWidget *entry);

protected:
    void childEvent(QChildEvent *event) override;

private:
    void updateMouseTransparency();
};
