#pragma once

#include "core/platform/plugins/package_info_plugin.h"

// This build's name, version and build number, as the package-info plug-in answers them; the
// launcher's command line reads them before anything is registered.
PackageInfo buildPackageInfo();
