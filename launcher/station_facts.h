#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What a station's own files say about it, read without disturbing it: its settings file, its
// state file and its one-copy lock. Nothing is created, changed or migrated; a file that cannot be
// used says why.
struct StationFacts
{
    // The settings file; settingsProblem is empty when it could be read.
    QString settingsPath;
    QString settingsProblem;
    bool signedIn = false;
    QString companyId;
    QString userId;
    QString printerUrl;
    // The operator saved the settings, which starts the printing.
    bool printingStarted = false;

    // The state file; stateProblem is empty when it could be read (or is not there yet).
    QString statePath;
    bool stateFound = false;
    QString stateProblem;
    // The state file's journal holds changes that could not be read without writing beside it.
    bool journalNotRead = false;
    std::optional<QDateTime> lastAnsweredPoll;
    // The account's reports that wait out their delay or a try, and those past their time.
    int waiting = 0;
    int held = 0;
    // Past their time for longer than a printer may fail to print before the fleet hears of it.
    int heldLong = 0;

    // The process that holds the one-copy lock, and since when.
    std::optional<qint64> stationPid;
    QDateTime stationSince;
};

// The station of the user running this, as the application's own folders hold it at `now`.
StationFacts readStationFacts(const QDateTime &now);
