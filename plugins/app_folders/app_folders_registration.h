#pragma once

class PluginRegistrar;

// The per-user folders of the station (its data folder holds the local log).
void registerAppFoldersPlugin(PluginRegistrar &registrar);
