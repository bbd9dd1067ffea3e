#include "features/home/presentation/pages/homepage.h"

HomePage::HomePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homePage"));
}
