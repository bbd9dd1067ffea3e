#pragma once

// The station's own loadable modules: small libraries built and installed beside the program, each
// the one user of a library the station needs only now and then (the keyring's client, Qt's
// network library). A module is loaded by its first use, so that its libraries stay out of the
// start-up; the package still depends on them, as it reads what the modules link. Its helper
// programs (the reader of stack frames) lie in the same folder.

#include <QString>

#include <functional>

struct StationModuleEntry
{
    void *address = nullptr; // the entry point, or null when it could not be found
    QString failure;         // then why (the loader's reason)
};

// Loads lib<name>.so from the folder of the program, or of the shared core library where that holds
// the station's code (the tests), and finds the entry point `symbol` in it. It stays loaded;
// callers load each module once and keep what they found.
StationModuleEntry loadStationModule(const char *name, const char *symbol);

// The path of the station's helper program `name` in that folder; empty when the folder is unknown.
QString stationHelperProgram(const char *name);

// Told of every module that cannot be loaded, on the thread that tried, besides the caller's own
// handling: the station's health. One listener; an empty one stops telling.
void onStationModuleFailure(std::function<void(const QString &module, const QString &failure)>);
