/*
 * Forwards notices to the current screen's requests, to show one or dismiss it.
 */
#include "utils/snackbar.h"

#include "platform/screens/screen_requests.h"

void showSnackbar(const SnackbarInfo &info)
{
    ScreenRequests::current().showNotice(info);
}

void dismissCurrentSnackbar()
{
    ScreenRequests::current().dismissCurrentNotice();
}
