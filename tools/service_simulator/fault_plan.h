#pragma once

// Faults that tests arm for the next calls of a route: another status, another body (text that
// is not JSON, for instance), an answer held back, or a connection closed without an answer.

#include "simulated_route.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <chrono>
#include <optional>

struct Fault
{
    int count = 1; // how many of the next calls of the route meet this fault
    std::optional<int> status;
    std::optional<QByteArray> body;
    QByteArray contentType; // of the body; plain UTF-8 text when empty
    std::chrono::milliseconds delay{0};
    bool drop = false; // close the connection without an answer (after the delay)
};

class FaultPlan final
{
public:
    // Faults of one route apply one after the other, in the order they were added.
    void add(SimulatedRoute route, const Fault &fault);
    // The fault the next call of the route meets, if any; uses up one of its calls.
    std::optional<Fault> take(SimulatedRoute route);
    void clear();

private:
    std::array<QList<Fault>, 3> m_pending;
};
