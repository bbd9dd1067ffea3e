/*
 * Builds the table's header: a status line with a three-page indicator (blank, progress gauge,
 * error icon) beside a countdown to the next server check, followed by bold column headings. The
 * headings use the same stretch shares as the rows so the columns line up. Changes to the
 * check-timer progress provider run showProgress, which picks the indicator page and the countdown
 * text. A locale change runs relabel, which retranslates the headings, refits the countdown's
 * fixed width with fitNextCheck and then reshows the progress, in that order.
 */
#include "ui/features/home/presentation/widgets/table_header_widget.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/application/timer_controller.h"
#include "core/platform/l10n/localization.h"
#include "ui/features/home/presentation/widgets/progress_gauge.h"
#include "ui/features/home/presentation/widgets/table_columns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The values are the stack's page indexes, in the order the constructor adds the pages.
enum Indicator
{
    loadingSpace,
    gaugeView,
    errorIcon
};

struct Column
{
    // The key is translated for the heading and also gives the label's object name.
    const char *key;
    int share;
    Qt::Alignment alignment;
};

// Every indicator page is this size, and the error icon is drawn at it.
constexpr int gaugeSide = 16;

// The same shares as the rows' columns, after the same leading space.
const Column columns[] = {
    {"general.car_number", table_columns::carNumber, Qt::AlignLeft},
    {"general.driver_name", table_columns::driverName, Qt::AlignLeft},
    {"general.duration", table_columns::duration, Qt::AlignLeft},
    {"general.start", table_columns::start, Qt::AlignLeft},
    {"general.end", table_columns::end, Qt::AlignLeft},
    {"general.print", table_columns::print + table_columns::gap, Qt::AlignLeft},
    {"general.printed", table_columns::printed, Qt::AlignCenter},
};

} // namespace

TableHeader::TableHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tableHeader"));
    auto *rows = new QVBoxLayout(this);
    // The side padding is the same as the rows', so the header's columns start where the rows' do.
    rows->setContentsMargins(table_columns::sidePadding, 8, table_columns::sidePadding, 12);
    rows->setSpacing(8);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    m_indicator = new QStackedWidget(this);
    // A fixed size means switching pages never shifts the countdown text.
    m_indicator->setFixedSize(gaugeSide, gaugeSide);
    // This blank page holds the space while progress is still loading.
    m_indicator->addWidget(new QWidget(m_indicator));
    m_gauge = new ProgressGauge(m_indicator);
    m_indicator->addWidget(m_gauge);
    auto *error = new QLabel(m_indicator);
    error->setObjectName(QStringLiteral("timerProgressError"));
    error->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(gaugeSide, gaugeSide));
    m_indicator->addWidget(error);
    status->addWidget(m_indicator);
    m_nextCheck = new QLabel(this);
    m_nextCheck->setObjectName(QStringLiteral("nextCheck"));
    status->addWidget(m_nextCheck);
    status->addStretch(1);
    rows->addLayout(status);

    auto *headings = new QHBoxLayout;
    headings->setSpacing(0);
    // This spacer, with an ignored horizontal policy, takes only its stretch share: the leading
    // space before the first column.
    headings->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Ignored, QSizePolicy::Minimum));
    headings->setStretch(0, table_columns::leading);
    QFont bold = font();
    bold.setBold(true);
    // The headings are set 1.1 times the widget's point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    for (const Column &column : columns) {
        auto *label = new QLabel(this);
        // This drops the first eight characters, "general.": "general.car_number" becomes
        // "car_numberHeading".
        label->setObjectName(QString(QLatin1String(column.key).mid(8) + QStringLiteral("Heading")));
        // Its column's share of the width, as in the rows; a long heading wraps.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setWordWrap(true);
        label->setAlignment(column.alignment | Qt::AlignVCenter);
        label->setFont(bold);
        // The key is kept on the label so that relabel can translate it again.
        label->setProperty("key", QLatin1String(column.key));
        // The shares add up to 790, so the car number heading gets 125/790 of the width. Because
        // the size policy is ignored, a heading's text does not change its share.
        headings->addWidget(label, column.share);
        m_labels.append(label);
    }
    rows->addLayout(headings);

    Ref ref(CellContainer::current());
    // The value passed in is not used; showProgress reads the provider itself.
    ref.observe(checkServerTimerProgressProvider, this,
                [this](const AsyncValue<double> &) { showProgress(); });
    connect(&Localization::instance(), &Localization::localeChanged, this, &TableHeader::relabel);
    relabel();
}

void TableHeader::showProgress()
{
    Ref ref(CellContainer::current());
    const AsyncValue<double> progress = ref.read(checkServerTimerProgressProvider);
    QString nextCheck;
    // On error the icon is shown and the countdown text is left empty.
    if (progress.hasError()) {
        m_indicator->setCurrentIndex(errorIcon);
    } else if (progress.hasData()) {
        m_gauge->setValue(progress.value());
        m_indicator->setCurrentIndex(gaugeView);
        // The countdown appears only while the timer runs; otherwise the gauge shows with no text.
        if (ref.read(timerControllerProvider)->isRunning()) {
            const auto period = double(TimerController::period.count());
            // Whole seconds up, but not for the rounding error of the fraction: 20 of 60 seconds
            // gone leaves 40, not 40.000000000000007.
            const double remaining = period * (1.0 - progress.value());
            // With a period of 60, progress 0.25 leaves 45, 0.99 leaves 0.6 (shown as 1), and 1.0
            // leaves 0. qMax keeps progress above 1 from giving a negative count.
            const auto seconds = qMax(0, int(std::ceil(remaining - 0.001)));
            nextCheck = translate(QStringLiteral("home.next_check"), {QString::number(seconds)});
        }
    } else {
        // With neither data nor an error, the blank page is shown.
        m_indicator->setCurrentIndex(loadingSpace);
    }
    // Once a second: a text of its own fixed size repaints its own area and lays out nothing.
    m_nextCheck->setText(nextCheck);
    // The name is set only when the text differs from it.
    if (m_nextCheck->accessibleName() != nextCheck)
        m_nextCheck->setAccessibleName(nextCheck);
}

void TableHeader::fitNextCheck()
{
    // As wide as its widest text in the language shown, so that no second's text widens it.
    m_nextCheck->ensurePolished();
    // The font is read after polishing, so any style sheet font is included in the measurement.
    const QFontMetrics metrics(m_nextCheck->font());
    const auto period = int(TimerController::period.count());
    int widest = 0;
    // Every count from 0 through the full period is measured, since the text's width can differ by
    // count and language.
    for (int seconds = 0; seconds <= period; ++seconds)
        widest = qMax(widest, metrics.horizontalAdvance(translate(QStringLiteral("home.next_check"),
                                                                  {QString::number(seconds)})));
    const QMargins margins = m_nextCheck->contentsMargins();
    // The width is the widest text plus the horizontal margins and two pixels; the height is one
    // line plus the vertical margins.
    m_nextCheck->setFixedSize(widest + margins.left() + margins.right() + 2,
                              metrics.height() + margins.top() + margins.bottom());
}

void TableHeader::relabel()
{
    for (QLabel *label : m_labels) {
        label->setText(translate(label->property("key").toString()));
        label->setAccessibleName(label->text());
    }
    // The width is fitted before showProgress sets the new language's text.
    fitNextCheck();
    showProgress();
}
