#pragma once

class PluginRegistry;

// Registers every native plug-in, each under its own name, in the order the App expects.
void RegisterGeneratedPlugins(PluginRegistry &registry);
