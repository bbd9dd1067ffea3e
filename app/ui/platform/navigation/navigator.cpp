/*
 * Keeps one ordered list of entries, pages and dialogs, beside a stacked layout that shows only
 * pages, with an overlay child kept above them. Pages go into the layout, and showTopPage brings
 * forward the topmost live one. Dialogs go into the list but are parented to the window and opened
 * modally; their showDialog coroutine removes them once they finish. Every removal goes through
 * removeEntry, so a dialog is ended by rejecting it, and every change to the list emits
 * stackChanged.
 */
#include "ui/platform/navigation/navigator.h"

#include "ui/platform/navigation/dialog_backdrop.h"

#include <QChildEvent>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QStackedLayout>

namespace {

// Passes on the first result of a dialog only. A dialog may be finished twice in one turn
// (its own button and a caller both closing it); the awaited signal must fire once, or the
// second queued resumption would reach a coroutine that has already ended.
class DialogOutcome final : public QObject
{
    Q_OBJECT
public:
    // Parented to the dialog, so it is deleted with it; the single-shot connection drops itself
    // after the first finished signal, so a second finish emits nothing.
    explicit DialogOutcome(QDialog *dialog) : QObject(dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogOutcome::settled,
                Qt::SingleShotConnection);
    }

signals:
    void settled(int result);
};

} // namespace

Navigator::Navigator(RouteFactory routeFactory, QWidget *home, QWidget *parent)
    : QWidget(parent), m_routeFactory(std::move(routeFactory)), m_pages(new QStackedLayout(this)),
      m_overlay(new OverlayLayer(this))
{
    setObjectName(QStringLiteral("navigator"));
    m_pages->setContentsMargins(0, 0, 0, 0);
    if (home) {
        m_pages->addWidget(home);
        m_entries.push_back({home, QString(), false});
    }
    // Children added later stack above earlier ones, so the overlay is raised after the home page
    // here and again in showTopPage after each new page.
    m_overlay->raise();
}

// Dialogs are parented to the window, not the navigator, so they would outlive it; pages were
// added to the navigator's layout and go with it as its children.
Navigator::~Navigator()
{
    for (auto &entry : m_entries) {
        if (entry.isDialog && entry.widget)
            delete entry.widget.data();
    }
}

void Navigator::pushNamedAndRemoveAll(const QString &name)
{
    // Build first: an unknown route leaves the stack as it was.
    auto route = m_routeFactory(RouteSettings{name});
    QWidget *page = route->buildPage();
    page->setProperty("routeName", name);
    // Moved out and then cleared, since a moved-from vector is only valid, not known to be empty.
    // The new page is on the stack before the old entries go, top first, so a rejected dialog's
    // showDialog that resumes later no longer finds its entry.
    auto removed = std::move(m_entries);
    m_entries.clear();
    m_pages->addWidget(page);
    m_entries.push_back({page, name, false});
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        removeEntry(*it);
    showTopPage();
    emit stackChanged();
}

void Navigator::push(QWidget *page, const QString &name)
{
    m_pages->addWidget(page);
    m_entries.push_back({page, name, false});
    showTopPage();
    emit stackChanged();
}

void Navigator::pop()
{
    // Keeps the bottom entry: with only the home page on the stack this does nothing.
    if (m_entries.size() <= 1)
        return;
    const Entry top = m_entries.back();
    m_entries.pop_back();
    removeEntry(top);
    showTopPage();
    emit stackChanged();
}

QCoro::Task<int> Navigator::showDialog(QDialog *dialog)
{
    // Guards for the await: the navigator or the dialog may be destroyed before the dialog
    // finishes, and then the entry list or the dialog is not touched.
    QPointer<Navigator> self(this);
    QPointer<QDialog> guard(dialog);
    dialog->setParent(window(), Qt::Dialog);
    dialog->setWindowModality(Qt::WindowModal);
    // Registered before the dialog opens, so openDialogs lists it and routeNames shows it as
    // "<dialog>" while it is on screen.
    m_entries.push_back({dialog, QString(), true});
    emit stackChanged();
    auto *outcome = new DialogOutcome(dialog);
    new DialogBackdrop(dialog, window());
    dialog->open();
    const auto result = co_await qCoro(outcome, &DialogOutcome::settled);
    if (self) {
        // Matches by the guarded pointer; if pushNamedAndRemoveAll or pop already dropped the
        // entry, nothing is erased.
        std::erase_if(m_entries, [&](const Entry &entry) { return entry.widget == guard; });
        emit stackChanged();
    }
    if (guard)
        guard->deleteLater();
    co_return result;
}

void Navigator::removeEntry(const Entry &entry)
{
    if (!entry.widget)
        return;
    if (entry.isDialog) {
        auto *dialog = static_cast<QDialog *>(entry.widget.data());
        dialog->reject(); // completes its showDialog, which deletes it
        return;
    }
    // Out of the layout, the page is still the navigator's child and may be the visible one, so it
    // is hidden until its deferred deletion.
    m_pages->removeWidget(entry.widget);
    entry.widget->hide();
    entry.widget->deleteLater();
}

void Navigator::showTopPage()
{
    // The topmost page wins, skipping dialogs and pages already destroyed; with none left, the
    // current page stays as it was.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->isDialog && it->widget) {
            m_pages->setCurrentWidget(it->widget);
            break;
        }
    }
    m_overlay->raise();
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const auto &entry : m_entries)
        names.append(entry.isDialog ? QStringLiteral("<dialog>") : entry.name);
    return names;
}

int Navigator::routeCount() const
{
    return int(m_entries.size());
}

QWidget *Navigator::currentPage() const
{
    return m_pages->currentWidget();
}

QList<QDialog *> Navigator::openDialogs() const
{
    QList<QDialog *> dialogs;
    for (const auto &entry : m_entries) {
        if (entry.isDialog && entry.widget)
            dialogs.append(static_cast<QDialog *>(entry.widget.data()));
    }
    return dialogs;
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay is in no layout, so it is stretched over the navigator by hand on every resize.
    m_overlay->setGeometry(rect());
}

OverlayLayer::OverlayLayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("overlay"));
    // Drawn above the pages but never catches clicks; childEvent sets this again whenever an entry
    // is added or removed.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void OverlayLayer::insert(QWidget *entry)
{
    // Reparented into the overlay and raised, so it draws above the current page.
    entry->setParent(this);
    entry->show();
    raise();
}

void OverlayLayer::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    updateMouseTransparency();
}

void OverlayLayer::updateMouseTransparency()
{
    // Entries are only drawn above the screen; clicks go through to it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

#include "navigator.moc"
