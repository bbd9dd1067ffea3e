#include "core/utils/snackbar.h"

#include "core/platform/screens/screen_requests.h"

void showSnackbar(const SnackbarInfo &info)
{
    ScreenRequests::current().showNotice(info);
}

void dismissCurrentSnackbar()
{
    ScreenRequests::current().dismissCurrentNotice();
}
