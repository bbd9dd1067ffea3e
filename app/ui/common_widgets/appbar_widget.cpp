#include "ui/common_widgets/appbar_widget.h"

#include "ui/common_widgets/printing_animation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int sideMargin = 24;
constexpr int spacing = 12;

PrintAppBar::FeatureParts &featureParts()
{
    static PrintAppBar::FeatureParts parts;
    return parts;
}

// "TARV " in the accent colour and bold, then "Printer".
QLabel *buildTitle(QWidget *parent)
{
    auto *title = new QLabel(parent);
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::RichText);
    title->setText(
        QStringLiteral("<span style=\"color:#0097E0; font-weight:700;\">TARV </span>"
                       "<span style=\"color:#333333; font-weight:400;\">Printer</span>"));
    title->setAccessibleName(QStringLiteral("TARV Printer"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    title->setFont(font);
    return title;
}

} // namespace

PrintAppBar::PrintAppBar(bool showActions, QWidget *parent)
    : QWidget(parent), m_showActions(showActions), m_row(new QHBoxLayout(this)),
      m_rightGroup(new QHBoxLayout()), m_title(buildTitle(this)),
      m_titleFontSize(m_title->font().pointSizeF())
{
    setObjectName(QStringLiteral("printAppBar"));
    setFixedHeight(preferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Narrower than the row's natural width is allowed: the row then shrinks to fit.
    setMinimumWidth(240);

    m_row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    m_row->setSpacing(spacing);
    m_row->addWidget(m_title, 0, Qt::AlignVCenter);
    if (showActions) {
        m_animation = new PrintingAnimation(QStringLiteral(":/assets/json/printer.json"), this);
        m_row->addWidget(m_animation, 0, Qt::AlignVCenter);
    }
    m_row->addStretch(1);
    m_rightGroup->setSpacing(spacing);
    m_row->addLayout(m_rightGroup);

    if (const FeatureParts &parts = featureParts())
        parts(*this);
}

void PrintAppBar::setFeatureParts(FeatureParts parts)
{
    featureParts() = std::move(parts);
}

void PrintAppBar::addRightPart(QWidget *part, Scaler scale)
{
    m_rightGroup->addWidget(part, 0, Qt::AlignVCenter);
    m_partScalers.push_back(std::move(scale));
}

void PrintAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitRow();
}

bool PrintAppBar::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A label or a button came or went: the natural width changed.
    if (event->type() == QEvent::LayoutRequest)
        fitRow();
    return handled;
}

void PrintAppBar::fitRow()
{
    if (m_fitting)
        return;
    m_fitting = true;
    // What the row needs at the present scale, brought back to its natural size.
    const QSize needed = m_row->sizeHint();
    const qreal naturalWidth = (needed.width() - 2 * sideMargin) / m_scale;
    const qreal naturalHeight = needed.height() / m_scale;
    const qreal widthFit = (width() - 2 * sideMargin) / std::max<qreal>(1, naturalWidth);
    const qreal heightFit = preferredHeight / std::max<qreal>(1, naturalHeight);
    const qreal factor = std::clamp(std::min(widthFit, heightFit), 0.3, 1.0);
    if (std::abs(factor - m_scale) > 0.01)
        applyScale(factor);
    m_fitting = false;
}

void PrintAppBar::applyScale(qreal factor)
{
    m_scale = factor;
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(m_titleFontSize * factor);
    m_title->setFont(titleFont);
    if (m_animation)
        m_animation->setFixedSize(qRound(PrintingAnimation::side * factor),
                                  qRound(PrintingAnimation::side * factor));
    for (const Scaler &scale : m_partScalers)
        scale(factor);
    m_row->invalidate();
}
