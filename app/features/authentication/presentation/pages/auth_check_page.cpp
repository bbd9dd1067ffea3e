#include "features/authentication/presentation/pages/auth_check_page.h"

#include "features/authentication/presentation/widgets/loading_splash.h"

#include <QVBoxLayout>

AuthCheckPage::AuthCheckPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("authCheckPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LoadingSplash(this));
}
