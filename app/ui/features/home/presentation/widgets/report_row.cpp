#include "ui/features/home/presentation/widgets/report_row.h"

#include "core/features/home/application/homepage_service.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "ui/features/home/presentation/widgets/printer_icon.h"
#include "ui/features/home/presentation/widgets/report_texts.h"
#include "ui/features/home/presentation/widgets/table_columns.h"
#include "ui/startup/station_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel *cell(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Its column's share of the row, not its text's width; a long text wraps.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(true);
    return label;
}

QLabel *printedMark(QWidget *parent)
{
    auto *mark = cell(QStringLiteral("printedMark"), parent);
    mark->setWordWrap(false);
    mark->setAlignment(Qt::AlignCenter);
    QFont big = mark->font();
    big.setPixelSize(30);
    big.setBold(true);
    mark->setFont(big);
    return mark;
}

// Setting an equal text or name again would still relayout the row or tell a screen reader.
void showText(QLabel *label, const QString &text, const QString &name)
{
    label->setText(text);
    if (label->accessibleName() != name)
        label->setAccessibleName(name);
}

void showText(QLabel *label, const QString &text)
{
    showText(label, text, text);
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
    m_carNumber = cell(QStringLiteral("carNumber"), this);
    layout->addWidget(m_carNumber, table_columns::carNumber);
    m_driverName = cell(QStringLiteral("driverName"), this);
    layout->addWidget(m_driverName, table_columns::driverName);
    m_duration = cell(QStringLiteral("duration"), this);
    layout->addWidget(m_duration, table_columns::duration);
    m_start = cell(QStringLiteral("start"), this);
    layout->addWidget(m_start, table_columns::start);
    m_end = cell(QStringLiteral("end"), this);
    layout->addWidget(m_end, table_columns::end);

    m_print = new QPushButton(this);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setIcon(printerIcon(Qt::white));
    m_print->setIconSize(QSize(22, 22));
    m_print->setFixedSize(table_columns::printButtonWidth, 36);
    m_print->setCursor(Qt::PointingHandCursor);
    connect(m_print, &QPushButton::clicked, this, &ReportRow::printAgain);
    // Aligned, the button keeps its size and its column takes the column's share, as the header's.
    layout->addWidget(m_print, table_columns::print + table_columns::gap,
                      Qt::AlignLeft | Qt::AlignVCenter);
    m_mark = printedMark(this);
    layout->addWidget(m_mark, table_columns::printed);

    showFields();
    relabel();
}

void ReportRow::setReport(const Report &report)
{
    if (report == m_report)
        return;
    m_report = report;
    showFields();
    relabel();
}

void ReportRow::setState(const ReportRowState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    // While the report is being printed its button rests: a second print is not started.
    m_print->setEnabled(!m_state.printing);
    relabel();
}

void ReportRow::showFields()
{
    showText(m_carNumber, m_report.carNumber().value_or(QString()));
    showText(m_driverName, m_report.driverName().value_or(QString()));
    showText(m_start, report_texts::shortDateTime(m_report.start().value_or(QString())));
    showText(m_end, report_texts::shortDateTime(m_report.end().value_or(QString())));
}

void ReportRow::colourMark(const QString &name)
{
    if (name == m_markColour)
        return;
    // The stylesheet colours the mark by this name: polished again only when it changes, and
    // not before its first polish, which reads it anyway.
    m_markColour = name;
    m_mark->setProperty("mark", name);
    if (m_mark->testAttribute(Qt::WA_WState_Polished))
        repolish(m_mark);
}

void ReportRow::showMark()
{
    if (m_state.held) {
        // Held back while the printer cannot print: it goes out in its turn.
        const QString text = translate(QStringLiteral("printer_state.report_waiting"));
        showText(m_mark, QStringLiteral("◷"), text);
        colourMark(QStringLiteral("held"));
        m_mark->setToolTip(text);
        return;
    }
    if (m_state.nextTry) {
        // Not printed yet, but not given up either: an automatic try is pending.
        const QString when = m_state.nextTry->toLocalTime().toString(QStringLiteral("HH:mm"));
        const QString text = translate(QStringLiteral("general.retry_pending"), {when});
        showText(m_mark, QStringLiteral("↻"), text);
        colourMark(QStringLiteral("retryPending"));
        m_mark->setToolTip(text);
        return;
    }
    m_mark->setToolTip({});
    const std::optional<bool> printed = m_report.printed();
    // Big and coloured: it is read from across the room.
    showText(m_mark,
             !printed   ? QString()
             : *printed ? QStringLiteral("✓")
                        : QStringLiteral("✗"),
             !printed   ? QString()
             : *printed ? translate(QStringLiteral("general.printed"))
                        : translate(QStringLiteral("general.not_printed")));
    colourMark(!printed   ? QString()
               : *printed ? QStringLiteral("printed")
                          : QStringLiteral("failed"));
}

void ReportRow::relabel()
{
    showMark();
    showText(m_duration, report_texts::durationText(m_report.duration()));
    const QString printName = translate(m_state.printing ? QStringLiteral("general.printing")
                                                         : QStringLiteral("general.print"));
    if (m_print->accessibleName() != printName)
        m_print->setAccessibleName(printName);
    // Resting while its print is under way says why to the eye too.
    m_print->setToolTip(m_state.printing ? printName : QString());
}

void ReportRow::printAgain()
{
    Ref ref(CellContainer::current());
    // At once, so the app bar holds its settings button back; the print clears it when done.
    ref.set(isPrintingBoolProvider, true);
    unawaited(ref.read(homePageControllerProvider)->printReport(m_report), "manual print");
}
