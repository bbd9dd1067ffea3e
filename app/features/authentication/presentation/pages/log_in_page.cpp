#include "features/authentication/presentation/pages/log_in_page.h"

LogInPage::LogInPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logInPage"));
}
