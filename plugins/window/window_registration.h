#pragma once

class PluginRegistrar;

// Title, minimum size and content of the host window (the registrar's view).
void registerWindowPlugin(PluginRegistrar &registrar);
