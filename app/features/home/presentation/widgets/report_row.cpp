#include "features/home/presentation/widgets/report_row.h"

#include "features/home/application/homepage_service.h"
#include "features/home/presentation/pages/homepage_controller.h"
#include "features/home/presentation/widgets/printer_icon.h"
#include "features/home/presentation/widgets/report_texts.h"
#include "features/home/presentation/widgets/table_columns.h"
#include "platform/async/unawaited.h"
#include "platform/l10n/localization.h"
#include "startup/station_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel *cell(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Its column's share of the row, not its text's width; a long text wraps.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

QLabel *printedMark(QWidget *parent)
{
    auto *mark = cell(QStringLiteral("printedMark"), {}, parent);
    mark->setWordWrap(false);
    mark->setAlignment(Qt::AlignCenter);
    QFont big = mark->font();
    big.setPixelSize(30);
    big.setBold(true);
    mark->setFont(big);
    return mark;
}

// The stylesheet colours the mark by this name; none leaves the text's colour.
void colourMark(QLabel *mark, const QString &name)
{
    mark->setProperty("mark", name);
    repolish(mark);
}

} // namespace

ReportRow::ReportRow(Report report, QWidget *parent) : QWidget(parent), m_report(std::move(report))
{
    setObjectName(QStringLiteral("reportRow"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(table_columns::sidePadding, 6, table_columns::sidePadding, 6);
    layout->setSpacing(0);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Ignored, QSizePolicy::Minimum));
    layout->setStretch(0, table_columns::leading);
    layout->addWidget(
        cell(QStringLiteral("carNumber"), m_report.carNumber().value_or(QString()), this),
        table_columns::carNumber);
    layout->addWidget(
        cell(QStringLiteral("driverName"), m_report.driverName().value_or(QString()), this),
        table_columns::driverName);
    m_duration = cell(QStringLiteral("duration"), {}, this);
    layout->addWidget(m_duration, table_columns::duration);
    layout->addWidget(cell(QStringLiteral("start"),
                           report_texts::shortDateTime(m_report.start().value_or(QString())), this),
                      table_columns::start);
    layout->addWidget(cell(QStringLiteral("end"),
                           report_texts::shortDateTime(m_report.end().value_or(QString())), this),
                      table_columns::end);

    auto *print = new QPushButton(this);
    print->setObjectName(QStringLiteral("printButton"));
    print->setIcon(printerIcon(Qt::white));
    print->setIconSize(QSize(22, 22));
    print->setFixedSize(table_columns::printButtonWidth, 36);
    print->setCursor(Qt::PointingHandCursor);
    connect(print, &QPushButton::clicked, this, &ReportRow::printAgain);
    auto *printColumn = new QWidget(this);
    printColumn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    printColumn->setMinimumWidth(table_columns::printButtonWidth);
    auto *printLayout = new QHBoxLayout(printColumn);
    printLayout->setContentsMargins(0, 0, 0, 0);
    printLayout->addWidget(print, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(printColumn, table_columns::print + table_columns::gap);
    m_mark = printedMark(this);
    layout->addWidget(m_mark, table_columns::printed);

    connect(&Localization::instance(), &Localization::localeChanged, this, &ReportRow::relabel);
    Ref ref(CellContainer::current());
    showNextTry(
        ref.observe(pendingRetriesProvider, this,
                    [this](const QMap<QString, QDateTime> &retries) { showNextTry(retries); }));
    // While the report is being printed its button rests: a second print is not started.
    showPrinting(ref.observe(printingReportIdsProvider, this,
                             [this](const QSet<QString> &ids) { showPrinting(ids); }));
    showHeld(ref.observe(heldReportIdsProvider, this,
                         [this](const QSet<QString> &ids) { showHeld(ids); }));
}

void ReportRow::showPrinting(const QSet<QString> &printingIds)
{
    m_printing = m_report.id() && printingIds.contains(*m_report.id());
    if (auto *print = findChild<QPushButton *>(QStringLiteral("printButton")))
        print->setEnabled(!m_printing);
    relabel();
}

void ReportRow::showNextTry(const QMap<QString, QDateTime> &retries)
{
    m_nextTry = m_report.id() && retries.contains(*m_report.id())
                    ? std::optional<QDateTime>(retries.value(*m_report.id()))
                    : std::nullopt;
    relabel();
}

void ReportRow::showHeld(const QSet<QString> &heldIds)
{
    m_held = m_report.id() && heldIds.contains(*m_report.id());
    relabel();
}

void ReportRow::showMark()
{
    if (m_held) {
        // Held back while the printer cannot print: it goes out in its turn.
        const QString text = translate(QStringLiteral("printer_state.report_waiting"));
        m_mark->setText(QStringLiteral("◷"));
        colourMark(m_mark, QStringLiteral("held"));
        m_mark->setToolTip(text);
        m_mark->setAccessibleName(text);
        return;
    }
    if (m_nextTry) {
        // Not printed yet, but not given up either: an automatic try is pending.
        const QString when = m_nextTry->toLocalTime().toString(QStringLiteral("HH:mm"));
        const QString text = translate(QStringLiteral("general.retry_pending"), {when});
        m_mark->setText(QStringLiteral("↻"));
        colourMark(m_mark, QStringLiteral("retryPending"));
        m_mark->setToolTip(text);
        m_mark->setAccessibleName(text);
        return;
    }
    m_mark->setToolTip({});
    const std::optional<bool> printed = m_report.printed();
    // Big and coloured: it is read from across the room.
    m_mark->setText(!printed ? QString() : *printed ? QStringLiteral("✓") : QStringLiteral("✗"));
    colourMark(m_mark, !printed   ? QString()
                       : *printed ? QStringLiteral("printed")
                                  : QStringLiteral("failed"));
    m_mark->setAccessibleName(!printed   ? QString()
                              : *printed ? translate(QStringLiteral("general.printed"))
                                         : translate(QStringLiteral("general.not_printed")));
}

void ReportRow::relabel()
{
    showMark();
    m_duration->setText(report_texts::durationText(m_report.duration()));
    m_duration->setAccessibleName(m_duration->text());
    if (auto *print = findChild<QPushButton *>(QStringLiteral("printButton"))) {
        print->setAccessibleName(translate(m_printing ? QStringLiteral("general.printing")
                                                      : QStringLiteral("general.print")));
        // Resting while its print is under way says why to the eye too.
        print->setToolTip(m_printing ? print->accessibleName() : QString());
    }
}

void ReportRow::printAgain()
{
    Ref ref(CellContainer::current());
    // At once, so the app bar holds its settings button back; the print clears it when done.
    ref.set(isPrintingBoolProvider, true);
    unawaited(ref.read(homePageControllerProvider)->printReport(m_report), "manual print");
}
