/*
 * Builds the top bar's row: a two-colour rich-text title on the left, a stretch, then a right-hand
 * group layout. The constructor puts only the language switch into that group, and only when
 * showActions is false; rightGroup() hands the group out to be filled elsewhere.
 */
#include "common_widgets/appbar_widget.h"

#include "common_widgets/language_widget.h"
#include "features/home/presentation/pages/language_cells.h"
#include "routing/app_router.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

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
    // 1.8 times the inherited size: a 10-point default font becomes 18 points.
    font.setPointSizeF(font.pointSizeF() * 1.8);
    title->setFont(font);
    return title;
}

} // namespace

PrintAppBar::PrintAppBar(bool showActions, QWidget *parent)
    : QWidget(parent), m_showActions(showActions), m_rightGroup(new QHBoxLayout())
{
    setObjectName(QStringLiteral("printAppBar"));
    setFixedHeight(preferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(12);
    row->addWidget(buildTitle(this), 0, Qt::AlignVCenter);
    // The stretch pushes the right group against the right margin, whatever the title's width.
    row->addStretch(1);
    m_rightGroup->setSpacing(12);
    row->addLayout(m_rightGroup);

    if (!showActions) {
        auto *languages = new LanguageWidget(languageToggle(globalContext()), this);
        m_rightGroup->addWidget(languages, 0, Qt::AlignVCenter);
    }
}
