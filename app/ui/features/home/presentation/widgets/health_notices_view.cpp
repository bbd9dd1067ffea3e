/*
 * Keeps a stack of notice banners in step with the health problems cell. Each change of that cell
 * or of the locale rebuilds the whole stack from the current list, and the view hides itself when
 * no banner remains.
 */
#include "ui/features/home/presentation/widgets/health_notices_view.h"

#include "core/features/home/engine/station_health.h"
#include "core/platform/cells/cell_container.h"
#include "core/platform/l10n/localization.h"
#include "ui/features/home/presentation/widgets/notice_banner.h"

#include <QVBoxLayout>

HealthNoticesView::HealthNoticesView(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    // The value observe returns is not used, because showNotices below reads the cell itself.
    Ref(CellContainer::current())
        .observe(healthProblemsProvider, this,
                 [this](const QList<HealthProblem> &) { showNotices(); });
    connect(&Localization::instance(), &Localization::localeChanged, this,
            &HealthNoticesView::showNotices);
    showNotices();
}

void HealthNoticesView::showNotices()
{
    const QList<HealthProblem> problems =
        Ref(CellContainer::current()).read(healthProblemsProvider);
    // Each rebuild first deletes the previous banners and their layout items, so repeated changes
    // never pile up duplicates.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const HealthProblem &problem : problems) {
        if (problem.noticeKey.isEmpty())
            continue; // shown by a view of its own
        // A lasting condition: shown while it lasts, nothing to acknowledge.
        auto *banner = new NoticeBanner(this);
        banner->setObjectName(QStringLiteral("healthNotice"));
        banner->setNotice(translate(problem.noticeKey, {problem.noticeArgument}), QString(), false);
        m_layout->addWidget(banner);
        banner->show(); // the view may be on screen already
    }
    // An empty list, or one where no problem has a notice key, leaves the layout empty and the
    // view hidden.
    setVisible(m_layout->count() > 0);
}
