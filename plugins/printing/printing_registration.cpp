/*
 * Registers a single shared CupsPrinting instance as the PrintingPlugin.
 */
#include "printing_registration.h"

#include "cups_printing.h"

#include "core/platform/plugins/plugin_registry.h"

void registerPrintingPlugin(PluginRegistrar &registrar)
{
    registrar.provide<PrintingPlugin>(std::make_shared<CupsPrinting>());
}
