#pragma once

class PluginRegistrar;

// Provides ErrorReportingPlugin: the os and device contexts of error reports.
void registerErrorReportingPlugin(PluginRegistrar &registrar);
