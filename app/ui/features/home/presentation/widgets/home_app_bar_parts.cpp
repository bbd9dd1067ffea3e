// The home feature's parts of the shared top bar: the printing animation's cue and, on the right,
// the chosen printer's state and the home screen's actions, or the language switch on the login
// screen. Registered when the ui library loads, before any bar is built.

#include "core/features/home/domain/home_cells.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "ui/common_widgets/appbar_widget.h"
#include "ui/common_widgets/printing_animation.h"
#include "ui/features/home/presentation/widgets/appbar_actions.h"
#include "ui/features/home/presentation/widgets/language_widget.h"
#include "ui/features/home/presentation/widgets/printer_status_chip.h"
#include "ui/platform/navigation/navigation_service.h"

namespace {

void addHomeParts(PrintAppBar &bar)
{
    if (PrintingAnimation *animation = bar.animation()) {
        Ref ref(CellContainer::current());
        animation->setVisible(ref.observe(showAnimationProvider, &bar, [animation](bool shown) {
            animation->setVisible(shown);
        }));
    }
    if (bar.showActions()) {
        auto *printerStatus = new PrinterStatusChip(&bar);
        bar.addRightPart(printerStatus,
                         [printerStatus](qreal factor) { printerStatus->setScale(factor); });
        auto *actions = new AppBarActions(&bar);
        bar.addRightPart(actions, [actions](qreal factor) { actions->setScale(factor); });
    } else {
        auto *languages = new LanguageWidget(languageToggle(globalContext()), &bar);
        bar.addRightPart(languages, [languages, &bar](qreal factor) {
            QFont font = bar.font();
            font.setPointSizeF(bar.font().pointSizeF() * factor);
            languages->setFont(font);
        });
    }
}

const bool homeBarPartsRegistered = (PrintAppBar::setFeatureParts(addHomeParts), true);

} // namespace
