#pragma once

#include <QString>

#include <optional>

// The kind of a notice. It travels with the message; every kind looks the same.
enum class SnackbarType
{
    danger,
};

// What a notice says: the message (already translated), its kind and, optionally, technical
// details that the operator can open in a dialog.
struct SnackbarInfo
{
    QString message;
    SnackbarType type = SnackbarType::danger;
    std::optional<QString> details;
};

// Queues the notice on the notice host of the navigator's window and returns at once. Notices
// show one at a time in the order raised: 5 seconds without details; with details a persistent
// notice whose "view details" action opens the details dialog. Nothing is shown while there is
// no navigator.
void showSnackbar(const SnackbarInfo &info);

// Closes the notice on screen now, if any (the next queued one follows).
void dismissCurrentSnackbar();
