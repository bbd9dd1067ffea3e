#pragma once

#include "core/platform/cells/cell_container.h"

#include <type_traits>

template <class T> class ValueCell;

// A handle on the cell container: views hold one, every builder is given the one of the cell it
// builds, and services keep their builder's handle for their whole life.
class Ref final
{
public:
    explicit Ref(CellContainer &container) : m_container(&container) {}
    Ref(CellContainer &container, std::weak_ptr<CellState> owner, quint64 generation)
        : m_container(&container), m_owner(std::move(owner)), m_generation(generation)
    {}

    CellContainer &container() const { return *m_container; }

    // The cell's current value, built on first use; no subscription.
    template <class V> V read(const TypedCell<V> &cell)
    {
        return valueOf<V>(*m_container->stateOf(cell));
    }

    // From a builder: the current value, and the builder's cell is built again when it changes.
    template <class V> V observe(const TypedCell<V> &cell)
    {
        auto state = m_container->stateOf(cell);
        auto owner = m_owner.lock();
        if (owner && owner->generation == m_generation) {
            std::weak_ptr<CellState> weakOwner = owner;
            const quint64 generation = m_generation;
            CellContainer *container = m_container;
            const quint64 id =
                m_container->subscribe(*state, nullptr, [container, weakOwner, generation] {
                    auto dependent = weakOwner.lock();
                    if (dependent && dependent->generation == generation)
                        container->rebuild(dependent);
                });
            owner->dependencies.emplace_back(state, id);
        }
        return valueOf<V>(*state);
    }

    // From a view: the current value, and onChange(newValue) while context lives.
    template <class V, class F> V observe(const TypedCell<V> &cell, QObject *context, F onChange)
    {
        auto state = m_container->stateOf(cell);
        std::weak_ptr<CellState> weak = state;
        m_container->subscribe(*state, context, [weak, onChange = std::move(onChange)]() mutable {
            if (auto alive = weak.lock())
                onChange(valueOf<V>(*alive));
        });
        return valueOf<V>(*state);
    }

    template <class T> void set(const ValueCell<T> &cell, T value)
    {
        auto state = m_container->stateOf(cell);
        auto &typed = static_cast<TypedState<T> &>(*state);
        if constexpr (std::equality_comparable<T>) {
            if (typed.value && *typed.value == value)
                return;
        }
        typed.value = std::move(value);
        m_container->notify(*state);
    }

    void reset(const CellBase &cell) { m_container->reset(cell); }

    // From a builder: runs when the cell is rebuilt or discarded.
    void onDispose(std::function<void()> dispose)
    {
        if (auto owner = m_owner.lock())
            owner->disposers.push_back(std::move(dispose));
    }

    // From a builder: whether the build this handle belongs to is still the cell's current one.
    bool isCurrent() const
    {
        auto owner = m_owner.lock();
        return owner && owner->generation == m_generation;
    }
    std::weak_ptr<CellState> owner() const { return m_owner; }
    quint64 generation() const { return m_generation; }

private:
    template <class V> static V valueOf(CellState &state)
    {
        return *static_cast<TypedState<V> &>(state).value;
    }

    CellContainer *m_container;
    std::weak_ptr<CellState> m_owner;
    quint64 m_generation = 0;
};
