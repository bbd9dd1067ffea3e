/*
 * Keeps one state per cell, keyed by the cell's address, and tracks the innermost live container
 * through a file-level pointer that each container sets on construction and restores on
 * destruction. stateOf creates and builds a state on first use; each build bumps the state's
 * generation and hands the builder a Ref tied to that generation. Rebuilding tears down disposers
 * and dependency subscriptions, builds again and then notifies subscribers. Auto-dispose states
 * are checked on a queued call and removed once nobody subscribes.
 */
#include "core/platform/cells/cell_container.h"

#include "core/platform/cells/ref.h"

#include <stdexcept>

namespace {
CellContainer *g_current = nullptr;
}

CellContainer::CellContainer() : m_previous(g_current)
{
    g_current = this;
}

CellContainer::~CellContainer()
{
    // Whatever the cells hold is released here, in no particular order; their disposers run first.
    auto states = std::move(m_states);
    for (auto &[cell, state] : states)
        tearDown(*state);
    states.clear();
    // The previous container is restored only while this one is still the innermost.
    if (g_current == this)
        g_current = m_previous;
}

CellContainer &CellContainer::current()
{
    if (!g_current)
        throw std::logic_error("No cell container exists yet");
    return *g_current;
}

bool CellContainer::exists()
{
    return g_current != nullptr;
}

std::shared_ptr<CellState> CellContainer::existingState(const CellBase &cell) const
{
    const auto found = m_states.find(&cell);
    return found == m_states.end() ? nullptr : found->second;
}

std::shared_ptr<CellState> CellContainer::stateOf(const CellBase &cell)
{
    if (auto state = existingState(cell))
        return state;
    auto state = cell.createState(*this);
    // Registered before building, so a lookup of the same cell during the build finds this state
    // instead of creating another.
    m_states.emplace(&cell, state);
    try {
        build(state);
    } catch (...) {
        tearDown(*state);
        m_states.erase(&cell);
        throw;
    }
    if (cell.lifetime() == CellLifetime::AutoDispose)
        scheduleDisposeCheck(cell);
    return state;
}

void CellContainer::build(const std::shared_ptr<CellState> &state)
{
    // After the third build the generation is 3, so work that still holds generation 2 can tell it
    // is stale.
    ++state->generation;
    Ref ref(*this, state, state->generation);
    state->cell().build(*state, ref);
}

void CellContainer::tearDown(CellState &state)
{
    // Moved out first, so a disposer that reaches this state sees empty lists and no disposer runs
    // twice.
    auto disposers = std::move(state.disposers);
    state.disposers.clear();
    for (auto &dispose : disposers)
        dispose();
    auto dependencies = std::move(state.dependencies);
    state.dependencies.clear();
    // Dependencies whose state is already gone are skipped; the rest drop this cell's
    // subscription, which may schedule their own disposal.
    for (auto &[weakDependency, id] : dependencies) {
        if (auto dependency = weakDependency.lock())
            unsubscribe(dependency, id);
    }
}

quint64 CellContainer::subscribe(CellState &state, QObject *context, std::function<void()> notify)
{
    const quint64 id = m_nextSubscription++;
    // hasContext records that a context was given, because the QPointer turns null once that
    // object is destroyed.
    state.subscribers.push_back({id, context, context != nullptr, std::move(notify)});
    if (context) {
        // The weak pointer comes from the map, so the destroyed handler does nothing once the
        // state has been discarded.
        std::weak_ptr<CellState> weak = existingState(state.cell());
        connect(context, &QObject::destroyed, this, [this, weak, id] {
            if (auto alive = weak.lock())
                unsubscribe(alive, id);
        });
    }
    return id;
}

void CellContainer::unsubscribe(const std::shared_ptr<CellState> &state, quint64 id)
{
    auto &subscribers = state->subscribers;
    std::erase_if(subscribers, [id](const CellState::Subscriber &s) { return s.id == id; });
    if (subscribers.empty() && state->cell().lifetime() == CellLifetime::AutoDispose)
        scheduleDisposeCheck(state->cell());
}

void CellContainer::notify(CellState &state)
{
    // Observers may subscribe or leave while being told; work on a copy and skip the departed.
    const auto subscribers = state.subscribers;
    std::weak_ptr<CellState> weak = existingState(state.cell());
    for (const auto &subscriber : subscribers) {
        auto alive = weak.lock();
        // Stops once the state was removed or replaced in the map during an earlier notification.
        if (!alive || alive.get() != &state)
            return;
        const bool stillSubscribed =
            std::any_of(state.subscribers.begin(), state.subscribers.end(),
                        [&](const CellState::Subscriber &s) { return s.id == subscriber.id; });
        // Skips subscribers removed meanwhile and those whose context object has been destroyed.
        if (!stillSubscribed || (subscriber.hasContext && !subscriber.context))
            continue;
        subscriber.notify();
    }
}

void CellContainer::rebuild(const std::shared_ptr<CellState> &state)
{
    tearDown(*state);
    build(state);
    notify(*state);
}

void CellContainer::reset(const CellBase &cell)
{
    auto state = existingState(cell);
    if (!state)
        return;
    // Observed cells are rebuilt in place so observers keep their subscriptions; unobserved ones
    // are dropped and built again on next use.
    if (!state->subscribers.empty()) {
        rebuild(state);
        return;
    }
    tearDown(*state);
    m_states.erase(&cell);
}

void CellContainer::scheduleDisposeCheck(const CellBase &cell)
{
    const CellBase *target = &cell;
    // Queued, so a state built by stateOf and subscribed to right afterwards survives the check.
    QMetaObject::invokeMethod(
        this, [this, target] { disposeIfUnobserved(target); }, Qt::QueuedConnection);
}

void CellContainer::disposeIfUnobserved(const CellBase *cell)
{
    auto state = existingState(*cell);
    // Someone subscribed after the check was queued, or the state is already gone.
    if (!state || !state->subscribers.empty())
        return;
    tearDown(*state);
    m_states.erase(cell);
}
