/*
 * Assembles the signed-in screen and ties the poll to the screen's life. The constructor takes the
 * timer controller once and builds a column: the top bar, three centred notice rows, a body that
 * can be swapped, and a bottom row. It also observes the service-started and fetch-health cells.
 * Each service-started change swaps the body: the report table when the service runs, otherwise a
 * scrolling first-run form whose save calls initTimer. On the first show, a single-shot timer
 * waits two seconds and starts the poll if the screen is visible and the service runs. The
 * destructor queues a stop on the controller taken at construction.
 */
#include "ui/features/home/presentation/pages/homepage.h"

#include "core/features/home/application/timer_controller.h"
#include "core/features/home/domain/fetch_health.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/clock/clock.h"
#include "core/platform/l10n/localization.h"
#include "ui/common_widgets/app_version_widget.h"
#include "ui/common_widgets/appbar_widget.h"
#include "ui/features/home/presentation/widgets/delay_text_widget.h"
#include "ui/features/home/presentation/widgets/notice_banner.h"
#include "ui/features/home/presentation/widgets/health_notices_view.h"
#include "ui/features/home/presentation/widgets/printer_info_form.h"
#include "ui/features/home/presentation/widgets/report_table.h"
#include "ui/features/home/presentation/widgets/stored_file_notices_view.h"
#include "ui/features/home/presentation/widgets/table_columns.h"
#include "ui/features/home/presentation/widgets/username_widget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

HomePage::HomePage(QWidget *parent) : QWidget(parent), m_startCheck(appClock().createTimer())
{
    setObjectName(QStringLiteral("homePage"));
    setAutoFillBackground(true);
    Ref ref(CellContainer::current());
    // Taken once: the poll of this screen is this controller's for the screen's whole life.
    m_timerController = ref.read(timerControllerProvider);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(12);
    column->addWidget(new PrintAppBar(true, this));
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(16, 8, 16, 0);
    m_bodyLayout->setSpacing(12);
    column->addLayout(m_bodyLayout, 1);

    m_fetchFailingNotice = new NoticeBanner(this);
    m_fetchFailingNotice->setObjectName(QStringLiteral("fetchFailingNotice"));
    // As wide as the report table it stands above: the window's width up to the table's.
    m_fetchFailingNotice->setMaximumWidth(table_columns::tableWidth);
    // Stretches on both sides, with a stretch factor on the banner, keep it centred once the
    // window is wider than the table.
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addStretch();
    noticeRow->addWidget(m_fetchFailingNotice, 1);
    noticeRow->addStretch();
    m_bodyLayout->addLayout(noticeRow);
    auto *fileNotices = new StoredFileNoticesView(this);
    fileNotices->setMaximumWidth(table_columns::tableWidth);
    auto *fileNoticeRow = new QHBoxLayout;
    fileNoticeRow->addStretch();
    fileNoticeRow->addWidget(fileNotices, 1);
    fileNoticeRow->addStretch();
    m_bodyLayout->addLayout(fileNoticeRow);
    auto *healthNotices = new HealthNoticesView(this);
    healthNotices->setMaximumWidth(table_columns::tableWidth);
    auto *healthNoticeRow = new QHBoxLayout;
    healthNoticeRow->addStretch();
    healthNoticeRow->addWidget(healthNotices, 1);
    healthNoticeRow->addStretch();
    m_bodyLayout->addLayout(healthNoticeRow);
    // The listener ignores its argument and reads the cell again, so this first call and every
    // later change go through the same path.
    ref.observe(fetchHealthProvider, this, [this](const FetchHealth &) { showFetchHealth(); });
    showFetchHealth();

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(32);
    bottom->addStretch();
    bottom->addWidget(new AppVersionWidget(this));
    bottom->addWidget(new DelayTextWidget(this));
    bottom->addWidget(new UserNameWidget(this));
    bottom->addStretch();
    column->addLayout(bottom);

    // Single-shot, and started only on the first show (see showEvent), so each screen checks only
    // once.
    m_startCheck->setSingleShot(true);
    connect(m_startCheck.get(), &ClockTimer::timeout, this, &HomePage::startIfServiceRuns);
    // observe returns the current value, which builds the first body; each later change builds a
    // new one.
    showBody(ref.observe(serviceStartedProvider, this,
                         [this](bool serviceStarted) { showBody(serviceStarted); }));
    connect(&Localization::instance(), &Localization::localeChanged, this, &HomePage::relabel);
}

// The lambda holds its own copy of the shared pointer, so the controller stays alive until the
// queued stop runs, after the page is gone.
HomePage::~HomePage()
{
    // Right after the task that removed the screen, not inside it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [timer = m_timerController] { timer->stop(); },
        Qt::QueuedConnection);
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A dynamic property marks the first show, so hiding and showing the screen again does not
    // restart the countdown.
    static const char *const scheduled = "startCheckScheduled";
    if (property(scheduled).toBool())
        return;
    setProperty(scheduled, true);
    m_startCheck->start(std::chrono::milliseconds(startCheckMilliseconds));
}

void HomePage::startIfServiceRuns()
{
    // If the screen is hidden when the two seconds end, the poll is not started here.
    if (!isVisible())
        return;
    Ref ref(CellContainer::current());
    // Reads the cell fresh rather than using the value seen at construction, so a service that
    // started during the wait is picked up.
    if (ref.read(serviceStartedProvider))
        ref.read(homePageControllerProvider)->initTimer();
}

void HomePage::showBody(bool serviceStarted)
{
    qInfo().noquote() << QString(
        QStringLiteral("service started? ==> ") +
        (serviceStarted ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_body) {
        // Later: the change may come from inside the form's own save.
        m_body->hide();
        // Hidden at once, so the old and new bodies are never shown together while the deletion
        // waits.
        m_body->deleteLater();
    }
    // m_heading is a QPointer, so once the old form's label is actually deleted it reads as null
    // and relabel skips it.
    if (serviceStarted) {
        m_body = new ReportTable(this);
        m_bodyLayout->addWidget(m_body, 1, Qt::AlignHCenter);
        return;
    }
    // Scrolls rather than cuts the form on a short window.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("firstRunScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 0, 24, 4);
    layout->setSpacing(6);
    m_heading = new QLabel(content);
    m_heading->setObjectName(QStringLiteral("selectPrinterHeading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    QFont big = m_heading->font();
    // 1.3 times the inherited size; for example, 10 pt becomes 13 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    m_heading->setFont(big);
    layout->addWidget(m_heading);
    // A new form each time: a fresh validation state.
    auto *form = new PrinterInfoForm(
        [] { Ref(CellContainer::current()).read(homePageControllerProvider)->initTimer(); }, true,
        QMargins(24, 12, 24, 12), true, content);
    // The save callback looks up the controller through the current container when it runs, rather
    // than holding one from now.
    layout->addWidget(form, 0, Qt::AlignHCenter);
    layout->addStretch();
    scroll->setWidget(content);
    m_body = scroll;
    m_bodyLayout->addWidget(m_body, 1);
    // Gives the new heading its text, since the heading exists only in this branch.
    relabel();
}

void HomePage::showFetchHealth()
{
    const FetchHealth health = Ref(CellContainer::current()).read(fetchHealthProvider);
    // Visibility follows showsNotice; the text is refreshed in both cases, so it is current
    // whenever the banner appears.
    m_fetchFailingNotice->setVisible(health.showsNotice());
    // The failure's own words (often the system's, in English) go in the details.
    m_fetchFailingNotice->setNotice(
        translate(QStringLiteral("notice.fetch_failing")),
        translate(QStringLiteral("home.fetch_failing"), {health.lastFailure}), false);
}

void HomePage::relabel()
{
    showFetchHealth();
    // Null before any form was built and after its label has been deleted.
    if (m_heading) {
        m_heading->setText(translate(QStringLiteral("general.select_printer")));
        m_heading->setAccessibleName(m_heading->text());
    }
}

void HomePage::mousePressEvent(QMouseEvent *event)
{
    // A press that no control took: the text field being edited lets go of the keyboard.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Passed on afterwards, so the default press handling still runs.
    QWidget::mousePressEvent(event);
}
