#pragma once

class PluginRegistrar;

// The per-user preference store (a plist on macOS, an ini file elsewhere).
void registerPreferencesPlugin(PluginRegistrar &registrar);
