/*
 * Puts the content in a stacked layout and switches to an error view once localisation has failed,
 * whether it had already failed at construction or fails later through loadFailed.
 */
#include "ui/platform/l10n/localization_scope.h"

#include "core/platform/l10n/localization.h"
#include "ui/platform/l10n/localization_error_view.h"

#include <QStackedLayout>

LocalizationScope::LocalizationScope(QWidget *content, QWidget *parent)
    : LocalizationScope(content, Localization::instance(), parent)
{}

// The first constructor delegates here with the global Localization; passing another instance lets
// the scope follow that one.
LocalizationScope::LocalizationScope(QWidget *content, Localization &localization, QWidget *parent)
    : QWidget(parent), m_layout(new QStackedLayout(this)), m_content(content)
{
    setObjectName(QStringLiteral("localizationScope"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_content);
    // A failure that happened before the scope existed sends no signal to it, so it is checked
    // here first.
    if (const auto error = localization.loadError())
        showError(*error);
    connect(&localization, &Localization::loadFailed, this, &LocalizationScope::showError);
}

void LocalizationScope::showError(const QString &error)
{
    // The content is kept (its owners may still refer to it), just no longer shown.
    if (!m_errorView) {
        m_errorView = new LocalizationErrorView(error, this);
        m_layout->addWidget(m_errorView);
    }
    m_errorView->setError(error);
    m_layout->setCurrentWidget(m_errorView);
}
