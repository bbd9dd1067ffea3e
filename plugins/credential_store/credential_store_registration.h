#pragma once

class PluginRegistrar;

// The operating system's protected credential store (Keychain, Secret Service).
void registerCredentialStorePlugin(PluginRegistrar &registrar);
