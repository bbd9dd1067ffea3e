/*
 * Keeps a queue of faults per route, indexed by the route's enum value; take hands out the front
 * fault, uses up one of its calls and removes it once its count reaches zero, and add ignores
 * faults with no calls.
 */
#include "fault_plan.h"

void FaultPlan::add(SimulatedRoute route, const Fault &fault)
{
    if (fault.count > 0)
        m_pending[static_cast<std::size_t>(route)].append(fault);
}

std::optional<Fault> FaultPlan::take(SimulatedRoute route)
{
    QList<Fault> &pending = m_pending[static_cast<std::size_t>(route)];
    if (pending.isEmpty())
        return std::nullopt;
    const Fault fault = pending.first();
    if (--pending.first().count <= 0)
        pending.removeFirst();
    return fault;
}

void FaultPlan::clear()
{
    for (QList<Fault> &pending : m_pending)
        pending.clear();
}
