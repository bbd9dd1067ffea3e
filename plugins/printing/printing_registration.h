#pragma once

class PluginRegistrar;

// The print system (CUPS): lists its queues and prints PDF documents on them without a dialog.
void registerPrintingPlugin(PluginRegistrar &registrar);
