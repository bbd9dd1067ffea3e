/*
 * Turns notice requests into a queue per notice host. enqueueSnackbar finds the host in the
 * navigator's window, gets or creates that host's SnackbarQueue child, and appends the notice. The
 * queue shows one SnackbarWidget at a time on the host. A plain notice is closed by the shared
 * timer; one with details closes only through its buttons or by being destroyed. Each close moves
 * on to the next pending notice.
 */
#include "ui/platform/navigation/snackbar_queue.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "core/platform/l10n/localization.h"
#include "ui/platform/navigation/error_details_dialog.h"
#include "ui/platform/navigation/navigation_service.h"
#include "ui/platform/navigation/notice_host.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <chrono>
#include <deque>

namespace {

using namespace std::chrono_literals;

constexpr auto plainDisplayTime = 5s;

// One notice: the message in white on a red accent, and the details action when there are details.
class SnackbarWidget final : public QFrame
{
public:
    SnackbarWidget(const SnackbarInfo &info, std::function<void()> onAction,
                   std::function<void()> onDismiss)
    {
        setObjectName(QStringLiteral("snackbar"));
        // Read by the stylesheet; true exactly when the notice has details and therefore runs no
        // timer.
        setProperty("persistent", info.details.has_value());
        setAccessibleName(info.message);
        auto *message = new QLabel(info.message, this);
        message->setObjectName(QStringLiteral("snackbarMessage"));
        message->setWordWrap(true);
        QFont font = message->font();
        font.setPointSizeF(font.pointSizeF() * 1.15);
        message->setFont(font);

        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(20, 12, 12, 12);
        layout->addWidget(message, 1);
        if (info.details) {
            const QString label = translate(QStringLiteral("error.view_details"));
            auto *action = new QPushButton(label, this);
            action->setObjectName(QStringLiteral("snackbarAction"));
            action->setAccessibleName(label);
            connect(action, &QPushButton::clicked, this, std::move(onAction));
            layout->addWidget(action);

            // A persistent notice must be closable without opening the details.
            const QString closeLabel = translate(QStringLiteral("general.close"));
            // The visible label is a glyph, so the translated close text goes to the accessible
            // name and the tooltip.
            auto *dismiss = new QPushButton(QStringLiteral("✕"), this);
            dismiss->setObjectName(QStringLiteral("snackbarDismiss"));
            dismiss->setAccessibleName(closeLabel);
            dismiss->setToolTip(closeLabel);
            QFont glyph = dismiss->font();
            glyph.setPointSizeF(glyph.pointSizeF() * 1.4);
            dismiss->setFont(glyph);
            connect(dismiss, &QPushButton::clicked, this, std::move(onDismiss));
            layout->addWidget(dismiss);
        }
    }
};

// The notices of one host: shown one at a time, in the order they were raised.
class SnackbarQueue final : public QObject
{
public:
    explicit SnackbarQueue(NoticeHost *host)
        : QObject(host), m_host(host), m_timer(appClock().createTimer())
    {
        setObjectName(QStringLiteral("snackbarQueue"));
        // One timer for every notice: closing a notice must not delete the timer that fired.
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &ClockTimer::timeout, this, &SnackbarQueue::closeCurrent);
    }

    // One queue per host, found by object name among the host's direct children and created on
    // first use; as the host's child, it goes with the host.
    static SnackbarQueue &of(NoticeHost *host)
    {
        if (auto *queue = host->findChild<SnackbarQueue *>(QStringLiteral("snackbarQueue"),
                                                           Qt::FindDirectChildrenOnly))
            return *queue;
        return *new SnackbarQueue(host);
    }

    void enqueue(SnackbarInfo info)
    {
        m_pending.push_back(std::move(info));
        // Shown at once only when nothing is on screen; otherwise it waits for closeCurrent or for
        // the current notice to be destroyed.
        if (!m_current)
            showNext();
    }

    void closeCurrent()
    {
        QWidget *notice = m_current;
        if (!notice)
            return;
        m_timer->stop();
        m_current = nullptr;
        // Disconnected first: otherwise the notice's deferred deletion would also run the
        // destroyed handler and call showNext a second time, skipping a pending notice.
        disconnect(notice, &QObject::destroyed, this, nullptr);
        // The host may already show another widget; only this queue's notice is removed.
        if (m_host->currentNotice() == notice)
            m_host->removeCurrent();
        showNext();
    }

private:
    void showNext()
    {
        if (m_pending.empty())
            return;
        // Taken out before pop_front, which destroys the front element.
        const SnackbarInfo info = std::move(m_pending.front());
        m_pending.pop_front();

        auto *notice = new SnackbarWidget(
            info,
            [this, details = info.details.value_or(QString())] {
                closeCurrent();
                unawaited(showErrorDetailsDialog(details), "showing the error details");
            },
            [this] { closeCurrent(); });
        m_current = notice;
        // Someone else may take the notice off the host; the queue then moves on.
        connect(notice, &QObject::destroyed, this, [this] {
            m_timer->stop();
            m_current = nullptr;
            showNext();
        });
        m_host->show(notice);

        // A notice with details is persistent: it stays (beyond its 10 seconds) until its
        // action or its close button is pressed.
        if (!info.details)
            m_timer->start(plainDisplayTime);
    }

    NoticeHost *m_host;
    std::deque<SnackbarInfo> m_pending;
    QPointer<QWidget> m_current;
    std::unique_ptr<ClockTimer> m_timer;
};

NoticeHost *noticeHostOfNavigator()
{
    const NavigatorContext navigator = globalContext();
    if (!navigator)
        return nullptr;
    // The first NoticeHost anywhere under the navigator's window; with no navigator or no host,
    // the callers drop the request.
    return navigator->window()->findChild<NoticeHost *>();
}

} // namespace

void enqueueSnackbar(const SnackbarInfo &info)
{
    if (NoticeHost *host = noticeHostOfNavigator())
        SnackbarQueue::of(host).enqueue(info);
}

void closeCurrentSnackbar()
{
    if (NoticeHost *host = noticeHostOfNavigator())
        SnackbarQueue::of(host).closeCurrent();
}
