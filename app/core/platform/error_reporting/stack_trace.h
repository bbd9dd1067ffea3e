#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <vector>

struct StackFrame
{
    QString function;
    QString fileName;
    int line = 0;
    quintptr address = 0;
};

// A call stack taken where a failure was caught. Taking it only records return addresses; the
// names, files and lines are looked up when an error report is built, by a helper program, so
// that the debug information read for them does not stay in the station.
class StackTrace final
{
public:
    StackTrace() = default;

    // The stack of the caller; skipFrames leaves out that many of its innermost frames.
    static StackTrace current(int skipFrames = 0);

    bool isEmpty() const { return m_addresses.empty(); }
    // The return addresses, innermost first.
    const std::vector<quintptr> &addresses() const { return m_addresses; }
    // Innermost frame first, once the helper has looked them up (it reads the debug information
    // afresh each time; the event loop runs on meanwhile).
    QCoro::Task<QList<StackFrame>> frames() const;

private:
    std::vector<quintptr> m_addresses;
};
