#include "requests_in_flight.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

int requestsInFlight()
{
    int running = 0;
    const auto managers = QCoreApplication::instance()->findChildren<QNetworkAccessManager *>(
        Qt::FindDirectChildrenOnly);
    for (const QNetworkAccessManager *manager : managers) {
        for (const QNetworkReply *reply : manager->findChildren<QNetworkReply *>())
            running += reply->isRunning();
    }
    return running;
}
