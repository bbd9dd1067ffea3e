/*
 * Exposes the registrar's view as a WindowPlugin whose title, minimum size and root content act on
 * that view's top-level window. The view is held through a QPointer, so every call throws
 * std::runtime_error once the view has been destroyed.
 */
#include "window_registration.h"

#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/plugins/window_plugin.h"

#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

class HostWindow final : public WindowPlugin
{
public:
    explicit HostWindow(QWidget *view) : m_view(view) {}

    QCoro::Task<void> setTitle(QString title) override
    {
        window().setWindowTitle(title);
        co_return;
    }

    QCoro::Task<void> setMinimumSize(QSize size) override
    {
        window().setMinimumSize(size);
        co_return;
    }

    void showRootView(QWidget *view) override
    {
        // A QMainWindow takes the content as its central widget.
        if (auto *mainWindow = qobject_cast<QMainWindow *>(&window())) {
            mainWindow->setCentralWidget(view);
        } else {
            // Otherwise the content is added to the view's own layout, and a vertical layout is
            // created first if the view has none.
            auto *layout = m_view->layout() ? m_view->layout() : new QVBoxLayout(m_view);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(view);
        }
        view->show();
    }

private:
    QWidget &window() const
    {
        // QPointer becomes null when the view is deleted, so this check stops use of a dangling
        // pointer.
        if (!m_view)
            throw std::runtime_error("The host window is gone");
        return *m_view->window();
    }

    QPointer<QWidget> m_view;
};

} // namespace

void registerWindowPlugin(PluginRegistrar &registrar)
{
    registrar.provide<WindowPlugin>(std::make_shared<HostWindow>(registrar.view()));
}
