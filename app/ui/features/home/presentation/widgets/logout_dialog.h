#pragma once

#include <functional>

class QDialog;

// "Do you want to log out?" with "No", which closes the dialog, and "Yes", which runs onLogOut.
// Yes leaves the dialog open: the logout replaces every route, the dialog with them.
QDialog *buildLogoutDialog(std::function<void()> onLogOut);
