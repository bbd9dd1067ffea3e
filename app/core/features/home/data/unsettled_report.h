#pragma once

#include "core/features/home/domain/report_model.h"
#include "core/platform/plugins/printing_plugin.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One report the station took on and has not settled yet: waiting out the delay, about to print,
// or waiting for its next try.
struct UnsettledReport
{
    Report report;
    // When it may be printed: the end of the operator's delay, or the time of its next try.
    QDateTime dueAt;
    // Automatic tries that found nothing came out.
    int failedTries = 0;
    // The job of the attempt under way when the station stopped, if it reached the print system.
    std::optional<PrintJob> job;
    // The printer a document was being handed to when the station stopped, before the print
    // system's answer came: it may hold a job of the report that the station never heard of.
    std::optional<QString> submittingTo;
};
