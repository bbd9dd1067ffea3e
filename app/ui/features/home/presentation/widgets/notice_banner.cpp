/*
 * Lays out a notice as a word-wrapped text followed by Details and acknowledge buttons. setNotice
 * fills the text and decides which buttons show. relabel runs at construction and on every locale
 * change, but renames only the two buttons; the notice text is left to its owner. Details opens a
 * dialog with the stored details without waiting for it, and acknowledge re-emits its click as
 * acknowledged.
 */
#include "ui/features/home/presentation/widgets/notice_banner.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "ui/platform/navigation/error_details_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

NoticeBanner::NoticeBanner(QWidget *parent)
    : QFrame(parent), m_text(new QLabel(this)), m_details(new QPushButton(this)),
      m_acknowledge(new QPushButton(this))
{
    setProperty("notice", true);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setWordWrap(true);
    // Plain text makes markup-like characters in the notice, such as angle brackets, show as
    // typed.
    m_text->setTextFormat(Qt::PlainText);
    m_details->setObjectName(QStringLiteral("noticeDetailsButton"));
    m_acknowledge->setObjectName(QStringLiteral("noticeAcknowledgeButton"));
    for (QPushButton *button : {m_details, m_acknowledge})
        button->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 8, 6);
    row->setSpacing(8);
    // A stretch of 1 gives the text all the spare width, while the buttons keep their natural
    // size.
    row->addWidget(m_text, 1);
    row->addWidget(m_details, 0, Qt::AlignVCenter);
    row->addWidget(m_acknowledge, 0, Qt::AlignVCenter);

    connect(m_details, &QPushButton::clicked, this, [this] {
        unawaited(showErrorDetailsDialog(m_detailsText), "showing a notice's details");
    });
    connect(m_acknowledge, &QPushButton::clicked, this, &NoticeBanner::acknowledged);
    connect(&Localization::instance(), &Localization::localeChanged, this, &NoticeBanner::relabel);
    relabel();
}

void NoticeBanner::setNotice(const QString &text, const QString &details, bool acknowledgeable)
{
    m_text->setText(text);
    m_detailsText = details;
    // An empty details string hides Details, and acknowledge shows only when asked for, so one
    // banner serves both lasting and one-off notices.
    m_details->setVisible(!details.isEmpty());
    m_acknowledge->setVisible(acknowledgeable);
    m_text->setAccessibleName(text);
}

QString NoticeBanner::text() const
{
    return m_text->text();
}

void NoticeBanner::relabel()
{
    m_details->setText(translate(QStringLiteral("notice.details")));
    m_details->setAccessibleName(m_details->text());
    m_acknowledge->setText(translate(QStringLiteral("notice.acknowledge")));
    m_acknowledge->setAccessibleName(m_acknowledge->text());
}
