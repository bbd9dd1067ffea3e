#include "ui/common_widgets/app_version_widget.h"

#include "core/platform/screens/app_version.h"

AppVersionWidget::AppVersionWidget(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("appVersionText"));
    setAlignment(Qt::AlignCenter);
    Ref ref(CellContainer::current());
    const auto display = [this](const QString &version) {
        setText(version);
        setAccessibleName(version);
    };
    display(ref.observe(appVersionProvider, this, display));
}
