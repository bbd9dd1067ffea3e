/*
 * Registers SystemErrorReportingPlugin as the registrar's ErrorReportingPlugin.
 */
#include "error_reporting_registration.h"

#include "system_error_reporting_plugin.h"

#include "core/platform/plugins/plugin_registry.h"

void registerErrorReportingPlugin(PluginRegistrar &registrar)
{
    registrar.provide<ErrorReportingPlugin>(std::make_shared<SystemErrorReportingPlugin>());
}
