#pragma once

// What the tests of the home screen share: the station-like window they drive, the home page
// opened on it, the texts it shows and, where a folder is given, screenshots of it.

#include "core/features/home/domain/report_model.h"
#include "ui/features/home/presentation/widgets/report_row.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class HomePage;
class HomeTestWindow;

// A report of the service as the table lists it, its id also its file name.
Report report(const QString &id, qint64 duration, std::optional<bool> printed);

class HomeScreenFixture
{
protected:
    HomeScreenFixture();
    ~HomeScreenFixture();

    HomePage *openHome();
    // The texts of the visible labels of that object name, top to bottom.
    QStringList texts(const char *name);
    // The report rows shown, top to bottom, and what one cell of each shows.
    QList<ReportRow *> shownRows();
    QStringList rowTexts(ReportRow::Cell cell);
    // With the screenshot folder set, the window as it looks now goes there.
    void screenshot(const QString &name);

    std::unique_ptr<HomeTestWindow> m_window;
};
