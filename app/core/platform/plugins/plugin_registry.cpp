/*
 * Keeps one registry per process and hands each plug-in a registrar that provides into it under
 * the plug-in's name.
 */
#include "core/platform/plugins/plugin_registry.h"

PluginRegistry &PluginRegistry::instance()
{
    static PluginRegistry registry;
    return registry;
}

PluginRegistrar PluginRegistry::registrarFor(const QString &pluginName)
{
    // The name is appended on every call, so the list keeps registration order, including repeats.
    m_names.append(pluginName);
    return PluginRegistrar(*this, pluginName);
}

void PluginRegistry::clear()
{
    m_hostView = nullptr;
    m_names.clear();
    m_facilities.clear();
}

QWidget *PluginRegistrar::view() const
{
    return m_registry->hostView();
}
