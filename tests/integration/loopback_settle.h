#pragma once

// How the integration tests move the fake clock while real exchanges run on loopback: time moves
// only between moments when nothing is under way, so a virtual second never overtakes an answer.

#include <chrono>
#include <functional>

class ServiceSimulator;
class StationFixture;

// Lets the loopback exchanges in flight finish: until the service has received nothing new for
// one `step` and no write to the state file is under way.
void settleExchanges(const ServiceSimulator &simulator, StationFixture &station,
                     std::chrono::milliseconds step = std::chrono::milliseconds(50));

// Moves virtual time second by second, letting the exchanges finish in between; `atSecond` is told
// each second that has passed (1, 2, …).
void runSettling(const ServiceSimulator &simulator, StationFixture &station,
                 std::chrono::seconds duration, const std::function<void(int)> &atSecond = {},
                 std::chrono::milliseconds step = std::chrono::milliseconds(50));
