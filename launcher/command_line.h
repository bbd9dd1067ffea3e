#pragma once

#include <optional>

// The program's command line, read before the window's application exists, so that --version,
// --help and a mistyped option need no display and touch none of the user's files. Gives nothing
// when the station is to start, otherwise the exit status once what was asked for is printed.
std::optional<int> handleCommandLine(int &argc, char **argv);
