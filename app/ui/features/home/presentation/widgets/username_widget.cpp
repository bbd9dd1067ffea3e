/*
 * Shows the signed-in user's id through the "auth.user.id" translation and hides itself while none
 * is known; it follows the session's user id cell and re-renders the stored id on each locale
 * change.
 */
#include "ui/features/home/presentation/widgets/username_widget.h"

#include "core/features/session/domain/session_cells.h"
#include "core/platform/l10n/localization.h"

UserNameWidget::UserNameWidget(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("userNameText"));
    setAlignment(Qt::AlignCenter);
    Ref ref(CellContainer::current());
    // observe registers the callback for later changes and also returns the current value, so the
    // first render happens here.
    showUser(ref.observe(usernameProvider, this,
                         [this](const std::optional<QString> &userId) { showUser(userId); }));
    connect(&Localization::instance(), &Localization::localeChanged, this,
            [this] { showUser(m_userId); });
}

void UserNameWidget::showUser(const std::optional<QString> &userId)
{
    m_userId = userId;
    setVisible(userId.has_value());
    const QString text = userId ? translate(QStringLiteral("auth.user.id"), {*userId}) : QString();
    setText(text);
    setAccessibleName(text);
}
