/*
 * Builds the language switch as a row of checkable buttons, one per label from languageWidget,
 * whose checked states mirror the language flags cell. A click first reapplies the cell's flags
 * and only then hands the index to the handler, so a button's own toggle never decides which one
 * shows as chosen.
 */
#include "ui/features/home/presentation/widgets/language_widget.h"

#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/l10n/localization.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
// Paired by index with the labels of languageWidget. The constructor reads one name per label, so
// both lists must have the same length.
const char *const segmentNames[] = {"languageJapaneseButton", "languageEnglishButton"};

} // namespace

const QStringList &languageWidget()
{
    // The function-local static is built on the first call, so the labels are translated in the
    // locale active at that moment.
    static const QStringList labels{translate(QStringLiteral("general.language_japanese")),
                                    translate(QStringLiteral("general.language_english"))};
    return labels;
}

LanguageWidget::LanguageWidget(std::function<void(int)> onPressed, QWidget *parent)
    : QWidget(parent), m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("languageWidget"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < languageWidget().size(); ++index) {
        auto *segment = new QPushButton(languageWidget().at(index), this);
        segment->setObjectName(QLatin1String(segmentNames[index]));
        segment->setAccessibleName(languageWidget().at(index));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        connect(segment, &QPushButton::clicked, this, [this, index] {
            // The cell decides what is highlighted, not the click.
            showSelection(Ref(CellContainer::current()).read(languageBoolListProvider));
            if (m_onPressed)
                m_onPressed(index);
        });
        layout->addWidget(segment);
        m_segments.append(segment);
    }
    Ref ref(CellContainer::current());
    showSelection(ref.observe(languageBoolListProvider, this,
                              [this](const QList<bool> &flags) { showSelection(flags); }));
}

void LanguageWidget::showSelection(const QList<bool> &flags)
{
    // A flag missing from a shorter list counts as false, which leaves that button unchecked.
    for (qsizetype index = 0; index < m_segments.size(); ++index)
        m_segments.at(index)->setChecked(flags.value(index, false));
}
