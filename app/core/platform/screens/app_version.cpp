/*
 * Defines the version cell, whose initial value is an empty text.
 */
#include "core/platform/screens/app_version.h"

const ValueCell<QString> appVersionProvider{[](Ref &) { return QString(); }};
