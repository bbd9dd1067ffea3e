#pragma once

#include <QString>

// The files the station keeps (settings, local log) are readable and writable by its user only:
// mode 0600. Engines that replace or add files (QSettings' atomic save, SQLite's journal) give the
// new ones the mode of the file that is there, so making that file private first is enough.

// Makes the file exist with mode 0600: an empty one (and its folder) when it is missing, the one
// that is there tightened. Whether the file now has that mode.
bool makePrivateFile(const QString &path);

// Tightens the file to mode 0600 when it exists; a missing file stays missing. Whether no file
// is left readable by others.
bool tightenFileIfPresent(const QString &path);
