/*
 * Shows the saved delay as a centred label. relabel rebuilds the text from two translated words
 * and the current delay whenever the saved delay cell or the locale changes.
 */
#include "ui/features/home/presentation/widgets/delay_text_widget.h"

#include "core/features/home/domain/home_cells.h"
#include "core/platform/l10n/localization.h"

DelayTextWidget::DelayTextWidget(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("delayText"));
    setAlignment(Qt::AlignCenter);
    Ref ref(CellContainer::current());
    // The returned value seeds m_delay for the first relabel below. Later values arrive through
    // the lambda, which stores them and relabels.
    m_delay = ref.observe(savedDelayProvider, this, [this](const QString &delay) {
        m_delay = delay;
        relabel();
    });
    connect(&Localization::instance(), &Localization::localeChanged, this,
            &DelayTextWidget::relabel);
    relabel();
}

void DelayTextWidget::relabel()
{
    setText(translate(QStringLiteral("general.delay_short")) + QStringLiteral(": ") + m_delay +
            translate(QStringLiteral("general.minute")));
    setAccessibleName(text());
}
