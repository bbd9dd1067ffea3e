/*
 * Holds at most one notice in a zero-margin vertical layout: show removes the current notice
 * before adding the new one, so the notice is the layout's first item.
 */
#include "ui/platform/navigation/notice_host.h"

#include <QVBoxLayout>

NoticeHost::NoticeHost(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("noticeHost"));
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void NoticeHost::show(QWidget *notice)
{
    removeCurrent();
    m_layout->addWidget(notice);
    notice->show();
}

QWidget *NoticeHost::currentNotice() const
{
    auto *item = m_layout->itemAt(0);
    return item ? item->widget() : nullptr;
}

void NoticeHost::removeCurrent()
{
    if (auto *notice = currentNotice()) {
        m_layout->removeWidget(notice);
        notice->hide();
        notice->deleteLater();
    }
}
