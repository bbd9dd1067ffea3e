/*
 * A dialog showing error details in a read-only fixed-width field, with a copy button and a close
 * button. The details are scrubbed of secrets once, at construction, so the text shown and the
 * text copied are the same scrubbed string. After the first copy the copy button shows "copied"
 * with a tick and keeps it; showErrorDetailsDialog opens the dialog on the global navigator.
 */
#include "ui/platform/navigation/error_details_dialog.h"

#include "core/platform/l10n/localization.h"
#include "core/platform/logging/secret_scrubber.h"
#include "ui/common_widgets/custom_buttons.h"
#include "ui/platform/navigation/navigation_service.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Stroke colour shared by both drawn button icons.
const QColor accent(0x00, 0x97, 0xE0);

// Two overlapping sheets.
QIcon copyIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accent, 2.5));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(4, 4, 16, 19), 2.5, 2.5);
    painter.drawRoundedRect(QRectF(11, 10, 16, 19), 2.5, 2.5);
    return QIcon(pixmap);
}

QIcon checkIcon()
{
    // Drawn at 32 px and shown at 18 px on the button, so it stays sharp when scaled down.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accent, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(6, 17);
    tick.lineTo(13, 24);
    tick.lineTo(26, 9);
    painter.drawPath(tick);
    return QIcon(pixmap);
}
} // namespace

ErrorDetailsDialog::ErrorDetailsDialog(QString details, QWidget *parent)
    : QDialog(parent), m_details(scrubSecrets(details)), m_copyButton(new QPushButton(this))
{
    const QString title = translate(QStringLiteral("error.details_title"));
    setObjectName(QStringLiteral("errorDetailsDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setMinimumWidth(520);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);

    auto *text = new QPlainTextEdit(m_details, this);
    text->setObjectName(QStringLiteral("errorDetailsText"));
    text->setAccessibleName(title);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Long details scroll inside the field instead of growing the dialog beyond 260 px of text.
    text->setMaximumHeight(260);

    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    setButtonLook(m_copyButton, ButtonLook::outline);
    m_copyButton->setIconSize(QSize(18, 18));
    connect(m_copyButton, &QPushButton::clicked, this, &ErrorDetailsDialog::copy);
    showCopyState();

    // Closing goes through accept, so the dialog finishes with an accepted result.
    QPushButton *close = CustomButtons::confirm([this] { accept(); },
                                                translate(QStringLiteral("general.close")), this);
    close->setObjectName(QStringLiteral("closeButton"));

    auto *actions = new QHBoxLayout();
    actions->addStretch();
    actions->addWidget(m_copyButton);
    actions->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    layout->addWidget(text);
    layout->addLayout(actions);
}

void ErrorDetailsDialog::copy()
{
    // QClipboard takes the text synchronously; the dialog is necessarily still open here.
    QGuiApplication::clipboard()->setText(m_details, QClipboard::Clipboard);
    // Later clicks copy again but leave the label, which already reads "copied", alone.
    if (!m_copied) {
        m_copied = true;
        showCopyState();
    }
}

void ErrorDetailsDialog::showCopyState()
{
    // Reads m_copied, so it has to run after that flag changes; the constructor calls it once for
    // the initial copy state.
    const QString label =
        translate(m_copied ? QStringLiteral("general.copied") : QStringLiteral("general.copy"));
    m_copyButton->setText(label);
    m_copyButton->setAccessibleName(label);
    m_copyButton->setIcon(m_copied ? checkIcon() : copyIcon());
}

QCoro::Task<void> showErrorDetailsDialog(QString details)
{
    const NavigatorContext navigator = globalContext();
    // With no navigator the task ends at once and no dialog is created.
    if (!navigator)
        co_return;
    co_await navigator->showDialog(new ErrorDetailsDialog(std::move(details)));
}
