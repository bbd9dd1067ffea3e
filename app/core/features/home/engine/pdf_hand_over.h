#pragma once

#include "core/features/home/data/homepage_repository.h"
#include "core/features/home/engine/direct_print.h"
#include "core/features/home/engine/pdf_address.h"
#include "core/features/home/engine/print_job_names.h"
#include "core/platform/cells/ref.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// How long a job is followed before its verdict, and the pause after a print before the
// operator's controls come back.
inline constexpr std::chrono::seconds printTimeLimit{20};
inline constexpr std::chrono::seconds finishingPause{1};

// Printing is on unless DO_PRINTING says "false"; unknown without the key.
std::optional<bool> printingSwitch();

// The PDF of a report's url, rendered with the parameters; none on any failure (logged).
QCoro::Task<std::optional<PdfAnswer>> downloadPdf(Ref ref, QString url,
                                                  PdfPrintParameters parameters);

struct HandOverHooks
{
    // Learns the job as soon as the print system took it. With it, a job still waiting its turn
    // at the limit is left in the queue (outcome `queued`) for the caller to follow.
    std::function<void(const PrintJob &)> onSubmitted;
    // The verdict as soon as it is known, before the closing pause.
    std::function<void(const PrintOutcome &)> onVerdict;
};

// Hands the answer's PDF to the chosen printer and follows its job up to printTimeLimit; with
// printing switched off, no job is sent and it counts as printed. The job carries the report's
// names (without them it is a "Document"). Never throws: every failure is logged and is a report
// not printed.
QCoro::Task<PrintOutcome> handOverPdf(Ref ref, std::optional<PdfAnswer> answer,
                                      HandOverHooks hooks = {}, PrintJobNames names = {});
