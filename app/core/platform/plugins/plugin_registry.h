#pragma once

#include <QString>
#include <QStringList>

#include <any>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

class PluginRegistry;
class QWidget;

// What one plug-in is handed when it registers: it provides its facilities under its own name.
class PluginRegistrar final
{
public:
    PluginRegistrar(PluginRegistry &registry, QString pluginName)
        : m_registry(&registry), m_pluginName(std::move(pluginName))
    {
    }

    template <class Interface> void provide(std::shared_ptr<Interface> implementation);
    const QString &pluginName() const { return m_pluginName; }
    // The view the plug-ins serve (the host window's content), when there is one.
    QWidget *view() const;

private:
    PluginRegistry *m_registry;
    QString m_pluginName;
};

class MissingPluginError final : public std::runtime_error
{
public:
    explicit MissingPluginError(const char *interfaceName)
        : std::runtime_error(std::string("No plug-in provides ") + interfaceName)
    {
    }
};

// The facilities of the platform, looked up by the interface they implement. The launcher
// registers the real plug-ins; tests register fakes or real ones into a registry of their own.
class PluginRegistry final
{
public:
    static PluginRegistry &instance();

    PluginRegistrar registrarFor(const QString &pluginName);
    // Names of the plug-ins in the order they registered.
    const QStringList &registeredPlugins() const { return m_names; }

    template <class Interface> void provide(std::shared_ptr<Interface> implementation)
    {
        m_facilities[std::type_index(typeid(Interface))] = std::move(implementation);
    }

    template <class Interface> std::shared_ptr<Interface> find() const
    {
        const auto found = m_facilities.find(std::type_index(typeid(Interface)));
        if (found == m_facilities.end())
            return nullptr;
        return std::any_cast<std::shared_ptr<Interface>>(found->second);
    }

    template <class Interface> Interface &get() const
    {
        auto facility = find<Interface>();
        if (!facility)
            throw MissingPluginError(typeid(Interface).name());
        return *facility;
    }

    void clear();

    void setHostView(QWidget *view) { m_hostView = view; }
    QWidget *hostView() const { return m_hostView; }

private:
    QWidget *m_hostView = nullptr;
    QStringList m_names;
    std::unordered_map<std::type_index, std::any> m_facilities;
};

template <class Interface>
void PluginRegistrar::provide(std::shared_ptr<Interface> implementation)
{
    m_registry->provide<Interface>(std::move(implementation));
}

// The plug-in of the process for one interface.
template <class Interface> Interface &plugin()
{
    return PluginRegistry::instance().get<Interface>();
}
