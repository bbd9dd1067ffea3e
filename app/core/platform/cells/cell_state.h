#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CellBase;
class CellContainer;

enum class CellLifetime { WholeRun, AutoDispose };

// What the container keeps for one built cell: its value (in TypedState), who observes it,
// the cells its builder observes, and what to undo when it is rebuilt or discarded.
class CellState
{
public:
    CellState(const CellBase &cell, CellContainer &container) : m_cell(&cell), m_container(&container)
    {
    }
    virtual ~CellState() = default;
    CellState(const CellState &) = delete;
    CellState &operator=(const CellState &) = delete;

    const CellBase &cell() const { return *m_cell; }
    CellContainer &container() const { return *m_container; }

    struct Subscriber
    {
        quint64 id = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> notify;
    };

    // Subscriptions of observers on this cell.
    std::vector<Subscriber> subscribers;
    // Subscriptions this cell's builder made on other cells: (that cell's state, id).
    std::vector<std::pair<std::weak_ptr<CellState>, quint64>> dependencies;
    std::vector<std::function<void()>> disposers;
    // Bumped on every build, so work started by an earlier build can tell it is stale.
    quint64 generation = 0;
    bool building = false;

private:
    const CellBase *m_cell;
    CellContainer *m_container;
};

template <class V> class TypedState final : public CellState
{
public:
    using CellState::CellState;
    std::optional<V> value;
};
