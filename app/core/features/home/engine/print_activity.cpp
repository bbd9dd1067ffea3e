/*
 * Keeps two counters whose being above zero sets the printing flag and the animation cell.
 * PrintUnderWay ties one print count to an object's lifetime.
 */
#include "core/features/home/engine/print_activity.h"

#include "core/features/home/domain/home_cells.h"

#include <algorithm>

void PrintActivity::countPrint(int change)
{
    // Clamped at zero, so an extra decrement cannot push the count negative and hold the flag off
    // after later increments.
    m_prints = std::max(0, m_prints + change);
    m_ref.set(isPrintingBoolProvider, m_prints > 0);
}

void PrintActivity::countAnimation(int change)
{
    m_animations = std::max(0, m_animations + change);
    m_ref.set(showAnimationProvider, m_animations > 0);
}

PrintActivity::PrintUnderWay::PrintUnderWay(PrintActivity &activity) : m_activity(&activity)
{
    m_activity->countPrint(+1);
}

PrintActivity::PrintUnderWay::~PrintUnderWay()
{
    m_activity->countPrint(-1);
}

const ObjectCell<PrintActivity> printActivityProvider{
    [](Ref &ref) { return std::make_shared<PrintActivity>(Ref(ref.container())); }};
