/*
 * Shows the app version as a centred grey label whose text and accessible name follow
 * appVersionProvider.
 */
#include "common_widgets/app_version_widget.h"

#include "features/home/domain/home_cells.h"

AppVersionWidget::AppVersionWidget(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("appVersionText"));
    setAlignment(Qt::AlignCenter);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    setPalette(palette);
    Ref ref(CellContainer::current());
    const auto display = [this](const QString &version) {
        setText(version);
        setAccessibleName(version);
    };
    // display runs on the value observe returns, and the same lambda is handed to observe along
    // with this widget as its owner.
    display(ref.observe(appVersionProvider, this, display));
}
