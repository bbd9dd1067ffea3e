#pragma once

#include "core/platform/cells/cells.h"

// What the screen shows of the prints under way, whichever engine or page started them: the
// printing flag while any print is under way, the animation while any PDF is being handed over.
class PrintActivity final
{
public:
    explicit PrintActivity(Ref ref) : m_ref(std::move(ref)) {}

    void countPrint(int change);
    void countAnimation(int change);

    // Counts one print under way while it lives.
    class PrintUnderWay final
    {
    public:
        explicit PrintUnderWay(PrintActivity &activity);
        ~PrintUnderWay();
        PrintUnderWay(const PrintUnderWay &) = delete;
        PrintUnderWay &operator=(const PrintUnderWay &) = delete;

    private:
        PrintActivity *m_activity;
    };

private:
    Ref m_ref;
    int m_prints = 0;
    int m_animations = 0;
};

extern const ObjectCell<PrintActivity> printActivityProvider;
