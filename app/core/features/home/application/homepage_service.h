#pragma once

#include "core/features/home/data/homepage_repository.h"
#include "core/features/home/domain/report_model.h"
#include "core/features/home/engine/engine_cells.h"
#include "core/features/home/engine/pdf_hand_over.h"
#include "core/features/home/engine/print_engine.h"
#include "core/utils/service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class Logger;

// The home screen's service: the stored settings and their cells, and the door to the print
// engine of the signed-in account, which it owns for exactly the life of the sign-in (made by
// the first call after the sign-in is made or found at a start, ended by endRun).
class HomePageService final : public Service
{
public:
    static constexpr std::chrono::seconds printTimeLimit = ::printTimeLimit;
    static constexpr std::chrono::seconds finishingPause = ::finishingPause;

    explicit HomePageService(Ref ref);

    // A fetch and the print of what it admitted, in the engine: one poll.
    QCoro::Task<void> poll();
    // A print of one listed report by the operator. Never throws.
    QCoro::Task<void> printReport(Report report);
    // The engine of the sign-in, begun: the reports the company's accounts took on and did not
    // settle (printed when due), and the company's promise started when it had none.
    QCoro::Task<void> resumeRun();
    // The sign-in ended (a logout or a lost sign-in): its engine ends with it.
    QCoro::Task<void> endRun(bool forgetPending);
    // The engine working now, if any: a tick that began with another one outlived its sign-in.
    std::shared_ptr<PrintEngine> runningEngine() const { return m_engine; }
    // The engine of the sign-in, made when there is none.
    std::shared_ptr<PrintEngine> engine();

    QCoro::Task<void> savePrintingParameters(PrintingChoices choices);
    QCoro::Task<void> savePrinterUrl(QString url);
    // Loads the stored settings into their cells.
    QCoro::Task<void> getUserInfo();
    // The stored top margin, or its default.
    QCoro::Task<QString> getSavedTopMargin();
    QCoro::Task<void> startService();
    // The language switch's flags, stored and read back.
    QCoro::Task<void> addLanguageBool(QList<bool> flags);
    QCoro::Task<std::optional<QList<bool>>> getLanguageBool();

private:
    std::shared_ptr<PrintEngine> m_engine;
};

extern const ObjectCell<HomePageService> homePageServiceProvider;
// The elapsed part of the poll period, a few times a second.
extern const StreamCell<double> checkServerTimerProgressProvider;
