#pragma once

#include "core/features/home/data/state_file_connection.h"
#include "core/features/home/domain/report_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The statements of each change the print ledger makes to its state file, run on the disk
// writer's thread inside the transaction that writes it. Each returns false (the error in the
// connection's lastError) when the file does not take it.
using StateFileChange = std::function<bool(StateFileConnection &)>;

namespace state_file_changes {

QString timeText(const QDateTime &moment);

// The reports (each with an id) are turned into their rows on the writer's thread.
StateFileChange fetched(QString company, std::optional<QDateTime> watermark, QList<Report> reports,
                        QDateTime dueAt);
StateFileChange submitting(QString id, QString printerUrl);
StateFileChange job(QString id, QString printerUrl, int jobId);
StateFileChange retry(QString id, int failedTries, QDateTime dueAt,
                      std::optional<QString> submittingTo);
StateFileChange settled(QString id, bool printed, QDateTime at, QDateTime keepSince,
                        int mostSettled);
StateFileChange logout(QString company);

} // namespace state_file_changes
