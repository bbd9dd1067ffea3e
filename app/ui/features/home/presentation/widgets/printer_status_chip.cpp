/*
 * Shows the printer state cell as a dot and a text line that follow both the state and the
 * language. The constructor subscribes to the state cell and shows its current value at once. Each
 * change goes through show into relabel, which a locale change also calls, so texts are rebuilt
 * from the kept state. The dot's colour comes from a severity property that the stylesheet reads.
 */
#include "ui/features/home/presentation/widgets/printer_status_chip.h"

#include "core/features/home/engine/printer_monitor.h"
#include "core/platform/cells/cell_container.h"
#include "core/platform/l10n/localization.h"
#include "ui/startup/station_look.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// The stylesheet colours the dot by this name.
QString severityName(PrinterSeverity severity)
{
    // Unknown, and any value not listed here, falls through to "unknown".
    switch (severity) {
    case PrinterSeverity::Fine:
        return QStringLiteral("fine");
    case PrinterSeverity::Busy:
        return QStringLiteral("busy");
    case PrinterSeverity::Warning:
        return QStringLiteral("warning");
    case PrinterSeverity::Problem:
        return QStringLiteral("problem");
    case PrinterSeverity::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

PrinterStatusChip::PrinterStatusChip(QWidget *parent)
    : QWidget(parent), m_dot(new QLabel(QStringLiteral("●"), this)), m_text(new QLabel(this)),
      m_fontSize(font().pointSizeF())
{
    setObjectName(QStringLiteral("printerStatus"));
    m_dot->setObjectName(QStringLiteral("printerStatusDot"));
    m_text->setObjectName(QStringLiteral("printerStatusText"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);

    connect(&Localization::instance(), &Localization::localeChanged, this,
            &PrinterStatusChip::relabel);
    Ref ref(CellContainer::current());
    show(ref.observe(printerStateProvider, this,
                     [this](const PrinterState &state) { show(state); }));
}

void PrinterStatusChip::setScale(qreal factor)
{
    QFont scaled = font();
    scaled.setPointSizeF(m_fontSize * factor);
    m_text->setFont(scaled);
    m_dot->setFont(scaled);
}

void PrinterStatusChip::show(const PrinterState &state)
{
    m_state = state;
    relabel();
}

void PrinterStatusChip::relabel()
{
    const QString shortText = translate(m_state.textKey());
    const QString text = m_state.printerName.isEmpty()
                             ? shortText
                             : m_state.printerName + QStringLiteral(" · ") + shortText;
    m_text->setText(text);
    m_dot->setProperty("severity", severityName(m_state.severity()));
    // Changing a property alone does not reapply the stylesheet, so the dot would keep its old
    // colour.
    repolish(m_dot);
    const QString message = m_state.message.trimmed();
    // A blank or whitespace-only message leaves the visible text as the tooltip and the accessible
    // name.
    setToolTip(message.isEmpty() ? text : message);
    const QString accessible = message.isEmpty() ? text : text + QStringLiteral(": ") + message;
    setAccessibleName(accessible);
    m_text->setAccessibleName(accessible);
    m_dot->setAccessibleName(accessible);
}
