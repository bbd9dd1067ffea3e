/*
 * A full-window white panel that shows one error string in large red text, centred, wrapped and
 * selectable; setError replaces the string and its accessible name, and error reads it back.
 */
#include "ui/platform/l10n/localization_error_view.h"

#include <QLabel>
#include <QVBoxLayout>

LocalizationErrorView::LocalizationErrorView(const QString &error, QWidget *parent)
    : QWidget(parent), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("localizationErrorView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0xC6, 0x28, 0x28));
    setPalette(palette);

    m_text->setObjectName(QStringLiteral("localizationErrorText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    // Plain text, so whatever the error contains is shown literally rather than read as markup.
    m_text->setTextFormat(Qt::PlainText);
    // Selectable so the error can be copied out.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = m_text->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_text->setFont(font);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->addWidget(m_text);
    setError(error);
}

void LocalizationErrorView::setError(const QString &error)
{
    m_text->setText(error);
    m_text->setAccessibleName(error);
}

QString LocalizationErrorView::error() const
{
    return m_text->text();
}
