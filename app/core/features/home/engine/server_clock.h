#pragma once

#include "core/platform/cells/cells.h"

#include <QDateTime>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// The server's clock as the station reads it: the Date of the server's newest answer, moved on
// by the monotonic clock since; before its first answer, the wall clock. A wall clock set while
// the station runs does not move it.
class ServerClock final
{
public:
    QDateTime now() const;
    // Whether an answer told the server's time.
    bool isKnown() const { return m_lastAnswer.has_value(); }
    // The server's clock said `serverTime` in the answer that arrived just now.
    void answered(const QDateTime &serverTime);

private:
    std::optional<std::pair<QDateTime, std::chrono::milliseconds>> m_lastAnswer;
};

// One for the process: every sign-in reads the same server.
extern const ValueCell<std::shared_ptr<ServerClock>> serverClockProvider;
