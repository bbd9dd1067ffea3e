#pragma once

#include "core/platform/cells/cells.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A field of a server answer that has the wrong JSON type; its entry is left out of the answer.
class ReportFormatError final : public std::runtime_error
{
public:
    ReportFormatError(const QString &key, const QString &expected);
};

// One completed service as the server lists it, with this station's printed flag. Immutable:
// a new flag makes a copy.
class Report final
{
public:
    Report() = default;
    Report(std::optional<QString> url, std::optional<QString> start, std::optional<QString> end,
           qint64 duration, std::optional<QString> driverName, std::optional<QString> carNumber,
           std::optional<QString> id, std::optional<bool> printed = std::nullopt);

    // Texts may be missing or null; "duration" must be a JSON integer. Anything else throws
    // ReportFormatError.
    static Report fromJson(const QJsonObject &json);
    // The seven server fields, absent ones as null; the printed flag stays on this station.
    QJsonObject toJson() const;
    Report copyWith(std::optional<bool> printed) const;

    const std::optional<QString> &url() const { return m_url; }
    const std::optional<QString> &start() const { return m_start; }
    const std::optional<QString> &end() const { return m_end; }
    qint64 duration() const { return m_duration; }
    const std::optional<QString> &driverName() const { return m_driverName; }
    const std::optional<QString> &carNumber() const { return m_carNumber; }
    const std::optional<QString> &id() const { return m_id; }
    // Absent until the first print attempt ends; then whether it printed.
    std::optional<bool> printed() const { return m_printed; }

    bool operator==(const Report &other) const = default;

private:
    std::optional<QString> m_url;
    std::optional<QString> m_start;
    std::optional<QString> m_end;
    qint64 m_duration = 0;
    std::optional<QString> m_driverName;
    std::optional<QString> m_carNumber;
    std::optional<QString> m_id;
    std::optional<bool> m_printed;
};

// The received reports, oldest first, at most 49.
extern const ValueCell<QList<Report>> reportListProvider;
