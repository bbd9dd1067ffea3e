#include "ui/features/home/presentation/widgets/stored_file_notices_view.h"

#include "core/platform/l10n/localization.h"
#include "core/platform/storage/stored_file_notices.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString textOf(const StoredFileNotice &notice)
{
    switch (notice.problem) {
    case StoredFileProblem::unwritable:
        return translate(QStringLiteral("stored_file.state_unwritable"), {notice.detail});
    case StoredFileProblem::newer:
        switch (notice.file) {
        case StoredFile::state:
            return translate(QStringLiteral("stored_file.state_newer"), {notice.detail});
        case StoredFile::log:
            return translate(QStringLiteral("stored_file.log_newer"), {notice.detail});
        case StoredFile::settings:
            return translate(QStringLiteral("stored_file.settings_newer"), {notice.detail});
        }
        break;
    case StoredFileProblem::movedAside:
        return translate(QStringLiteral("stored_file.state_moved_aside"), {notice.detail});
    }
    return notice.detail;
}

} // namespace

StoredFileNoticesView::StoredFileNoticesView(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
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
        auto *label = new QLabel(textOf(notice), this);
        label->setObjectName(QStringLiteral("storedFileNotice"));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAccessibleName(label->text());
        m_layout->addWidget(label);
        label->show(); // the view may be on screen already
    }
    setVisible(m_layout->count() > 0);
}
