#pragma once

// Realistic Japanese data for simulated services: car numbers such as "品川 300 あ 12-34",
// driver names, and trip lengths.

#include <QRandomGenerator>
#include <QString>

class DemoData final
{
public:
    explicit DemoData(quint32 seed = QRandomGenerator::system()->generate());

    QString carNumber();
    QString driverName();
    // Minutes of a trip: from half an hour to ten hours.
    int tripMinutes();

private:
    QRandomGenerator m_random;
};
