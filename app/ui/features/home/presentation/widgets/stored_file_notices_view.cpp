#include "ui/features/home/presentation/widgets/stored_file_notices_view.h"

#include "core/platform/l10n/localization.h"
#include "core/platform/storage/stored_file_notices.h"
#include "ui/features/home/presentation/widgets/notice_banner.h"

#include <QVBoxLayout>

namespace {

// The translation key of a notice: "notice.<key>" is what the home screen shows, short and
// without the file's path or the system's error text; "stored_file.<key>" tells the whole of it,
// with them, in the details.
QString keyOf(const StoredFileNotice &notice)
{
    switch (notice.problem) {
    case StoredFileProblem::unwritable:
        return QStringLiteral("state_unwritable");
    case StoredFileProblem::newer:
        switch (notice.file) {
        case StoredFile::state:
            return QStringLiteral("state_newer");
        case StoredFile::log:
            return QStringLiteral("log_newer");
        case StoredFile::settings:
            return QStringLiteral("settings_newer");
        }
        break;
    case StoredFileProblem::movedAside:
        return QStringLiteral("state_moved_aside");
    }
    return {};
}

} // namespace

StoredFileNoticesView::StoredFileNoticesView(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    Ref(CellContainer::current())
        .observe(storedFileNoticesProvider, this,
                 [this](const QList<StoredFileNotice> &) { showNotices(); });
    connect(&Localization::instance(), &Localization::localeChanged, this,
            &StoredFileNoticesView::showNotices);
    showNotices();
}

void StoredFileNoticesView::showNotices()
{
    const QList<StoredFileNotice> notices =
        Ref(CellContainer::current()).read(storedFileNoticesProvider);
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StoredFileNotice &notice : notices) {
        auto *banner = new NoticeBanner(this);
        banner->setObjectName(QStringLiteral("storedFileNotice"));
        const QString key = keyOf(notice);
        banner->setNotice(translate(QStringLiteral("notice.") + key),
                          translate(QStringLiteral("stored_file.") + key, {notice.detail}),
                          isOneOff(notice));
        // Later: the banner goes with the notice, from inside its own button's signal.
        connect(
            banner, &NoticeBanner::acknowledged, this,
            [notice] {
                Ref ref(CellContainer::current());
                acknowledgeStoredFileNotice(ref, notice);
            },
            Qt::QueuedConnection);
        m_layout->addWidget(banner);
        banner->show(); // the view may be on screen already
    }
    setVisible(m_layout->count() > 0);
}
