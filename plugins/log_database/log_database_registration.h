#pragma once

class PluginRegistrar;

// Provides LogDatabasePlugin: the SQLite driver of the local log.
void registerLogDatabasePlugin(PluginRegistrar &registrar);
