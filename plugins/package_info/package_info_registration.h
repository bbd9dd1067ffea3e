#pragma once

class PluginRegistrar;

// Version and build number of this build of the station.
void registerPackageInfoPlugin(PluginRegistrar &registrar);
