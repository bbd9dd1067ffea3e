#pragma once

class PluginRegistrar;

// Connection kinds from the machine's network interfaces and an asynchronous resolver.
void registerConnectivityPlugin(PluginRegistrar &registrar);
