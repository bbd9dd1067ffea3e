#pragma once

#include "core/platform/cells/cell_base.h"

#include <QObject>

#include <unordered_map>

// Holds every cell of the run: builds a cell on first use, notifies observers, rebuilds cells
// whose builder observed a cell that changed, and discards auto-dispose cells nobody observes.
class CellContainer final : public QObject
{
    Q_OBJECT
public:
    CellContainer();
    ~CellContainer() override;

    // The container of the running application (the innermost one alive).
    static CellContainer &current();
    // Whether a container exists, so that current() may be called.
    static bool exists();

    std::shared_ptr<CellState> stateOf(const CellBase &cell);
    std::shared_ptr<CellState> existingState(const CellBase &cell) const;
    bool contains(const CellBase &cell) const { return existingState(cell) != nullptr; }

    quint64 subscribe(CellState &state, QObject *context, std::function<void()> notify);
    void unsubscribe(const std::shared_ptr<CellState> &state, quint64 id);
    void notify(CellState &state);
    void reset(const CellBase &cell);
    // Builds the cell again (its observers then see the new value).
    void rebuild(const std::shared_ptr<CellState> &state);

private:
    void build(const std::shared_ptr<CellState> &state);
    void tearDown(CellState &state);
    void scheduleDisposeCheck(const CellBase &cell);
    void disposeIfUnobserved(const CellBase *cell);

    std::unordered_map<const CellBase *, std::shared_ptr<CellState>> m_states;
    quint64 m_nextSubscription = 1;
    CellContainer *m_previous = nullptr;
};
