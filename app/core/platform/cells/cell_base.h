#pragma once

#include "core/platform/cells/cell_state.h"

class Ref;

// A cell is a constant declared once; its address is its identity in every container.
class CellBase
{
public:
    explicit CellBase(CellLifetime lifetime) : m_lifetime(lifetime) {}
    virtual ~CellBase() = default;
    CellBase(const CellBase &) = delete;
    CellBase &operator=(const CellBase &) = delete;

    CellLifetime lifetime() const { return m_lifetime; }

    virtual std::shared_ptr<CellState> createState(CellContainer &container) const = 0;
    // Gives the state its first value (or starts the work that will).
    virtual void build(CellState &state, Ref &ref) const = 0;

private:
    CellLifetime m_lifetime;
};

template <class V> class TypedCell : public CellBase
{
public:
    using Value = V;
    using CellBase::CellBase;

    std::shared_ptr<CellState> createState(CellContainer &container) const override
    {
        return std::make_shared<TypedState<V>>(*this, container);
    }
};
