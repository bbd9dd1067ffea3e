/*
 * Registers one keychain store with the default service name and time limit.
 */
#include "credential_store_registration.h"

#include "keychain_credential_store.h"

#include "core/platform/plugins/plugin_registry.h"

void registerCredentialStorePlugin(PluginRegistrar &registrar)
{
    registrar.provide<CredentialStorePlugin>(std::make_shared<KeychainCredentialStore>());
}
