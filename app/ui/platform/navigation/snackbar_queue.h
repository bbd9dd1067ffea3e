#pragma once

#include "core/utils/snackbar.h"

// The notices on screen, behind showSnackbar and dismissCurrentSnackbar once a window exists.
void enqueueSnackbar(const SnackbarInfo &info);
void closeCurrentSnackbar();
