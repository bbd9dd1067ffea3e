#include "features/home/presentation/widgets/table_header_widget.h"

#include "features/home/application/homepage_service.h"
#include "features/home/presentation/widgets/progress_gauge.h"
#include "features/home/presentation/widgets/table_columns.h"
#include "platform/l10n/localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>

namespace {

enum Indicator
{
    loadingSpace,
    gaugeView,
    errorIcon
};

struct Column
{
    const char *key;
    int width;
    Qt::Alignment alignment;
};

constexpr int gaugeSide = 12;
constexpr int gaugeGap = 6;

// The gauge shares the first column (140 units) with the car number heading.
const Column columns[] = {
    {"general.car_number", 140 - gaugeSide - gaugeGap, Qt::AlignLeft},
    {"general.driver_name", table_columns::driverName, Qt::AlignLeft},
    {"general.duration", table_columns::duration, Qt::AlignLeft},
    {"general.start", table_columns::start, Qt::AlignLeft},
    {"general.end", table_columns::end, Qt::AlignLeft},
    {"general.print", table_columns::print, Qt::AlignLeft},
    {"general.printed", table_columns::printed, Qt::AlignCenter},
};

} // namespace

TableHeader::TableHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tableHeader"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(0);
    layout->addStretch();

    m_indicator = new QStackedWidget(this);
    m_indicator->setFixedSize(gaugeSide, gaugeSide);
    m_indicator->addWidget(new QWidget(m_indicator));
    m_gauge = new ProgressGauge(m_indicator);
    m_indicator->addWidget(m_gauge);
    auto *error = new QLabel(m_indicator);
    error->setObjectName(QStringLiteral("timerProgressError"));
    error->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(gaugeSide, gaugeSide));
    m_indicator->addWidget(error);
    layout->addWidget(m_indicator);
    layout->addSpacing(gaugeGap);

    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    for (const Column &column : columns) {
        auto *label = new QLabel(this);
        label->setObjectName(QString(QLatin1String(column.key).mid(8) + QStringLiteral("Heading")));
        label->setFixedWidth(column.width);
        label->setAlignment(column.alignment | Qt::AlignVCenter);
        label->setFont(bold);
        label->setProperty("key", QLatin1String(column.key));
        layout->addWidget(label);
        m_labels.append(label);
    }
    layout->addStretch();

    const auto show = [this](const AsyncValue<double> &progress) {
        if (progress.hasError()) {
            m_indicator->setCurrentIndex(errorIcon);
        } else if (progress.hasData()) {
            m_gauge->setValue(progress.value());
            m_indicator->setCurrentIndex(gaugeView);
        } else {
            m_indicator->setCurrentIndex(loadingSpace);
        }
    };
    Ref ref(CellContainer::current());
    show(ref.observe(checkServerTimerProgressProvider, this, show));
    connect(&Localization::instance(), &Localization::localeChanged, this, &TableHeader::relabel);
    relabel();
}

void TableHeader::relabel()
{
    for (QLabel *label : m_labels) {
        label->setText(translate(label->property("key").toString()));
        label->setAccessibleName(label->text());
    }
}
