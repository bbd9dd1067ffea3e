// The stored printing parameters and the service flag of HomePageRepository.
#include "core/features/home/data/homepage_repository.h"

#include "core/features/home/domain/language_flags.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

namespace settings = station_settings;

namespace {
// Every printing text has a default, so a read always has a value.
QCoro::Task<QString> textOf(Setting<QString> setting)
{
    auto reading = Preferences::instance().read(setting);
    const std::optional<QString> value = co_await reading;
    co_return value.value_or(QString());
}
} // namespace

QCoro::Task<PrintingParameters> HomePageRepository::getSavedPrintingParameters()
{
    // The five reads are awaited one after another in the order top, bottom, left, right, scale,
    // so each starts only when the one before has finished.
    PrintingParameters parameters;
    parameters.top = co_await textOf(settings::topMargin);
    parameters.bottom = co_await textOf(settings::bottomMargin);
    parameters.left = co_await textOf(settings::leftMargin);
    parameters.right = co_await textOf(settings::rightMargin);
    parameters.scale = co_await textOf(settings::scale);
    co_return parameters;
}

QCoro::Task<QStringList> HomePageRepository::getPrintingParameters()
{
    // Built on getSavedPrintingParameters, so the list and the struct always hold the same texts;
    // toList puts them in the order the header gives.
    auto reading = getSavedPrintingParameters();
    // The read is made into a task before it is awaited. value_or still covers a read that comes
    // back empty, giving an empty text rather than none.
    const PrintingParameters parameters = co_await reading;
    co_return parameters.toList();
}

QCoro::Task<QString> HomePageRepository::getDelay()
{
    // The delay is read like a printing text, so a missing one comes back as an empty text rather
    // than as none.
    co_return co_await textOf(settings::delay);
}

QCoro::Task<std::optional<QString>> HomePageRepository::getPrinterUrl()
{
    // Unlike the delay, the printer address is passed on as an optional: none when nothing is
    // stored.
    co_return co_await Preferences::instance().read(settings::printerUrl);
}

QCoro::Task<void> HomePageRepository::savePrintingParameters(PrintingChoices choices)
{
    const PrintingParameters &parameters = choices.parameters;
    Preferences &store = Preferences::instance();
    // All eight writes are issued before any is waited for; the store applies them in order.
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(store.save(settings::topMargin, parameters.top));
    writes.push_back(store.save(settings::bottomMargin, parameters.bottom));
    writes.push_back(store.save(settings::leftMargin, parameters.left));
    writes.push_back(store.save(settings::rightMargin, parameters.right));
    writes.push_back(store.save(settings::printerUrl, choices.printerUrl));
    writes.push_back(store.save(settings::delay, choices.delay));
    writes.push_back(store.save(settings::scale, parameters.scale));
    // Widened to qint64 to match the value type of the setting.
    writes.push_back(store.save(settings::reportTypeIndex, qint64{choices.reportTypeIndex}));
    // The writes are awaited in the order they were issued. A write that throws ends the loop, and
    // the writes after it are not awaited here.
    for (auto &write : writes)
        co_await std::move(write);
}

QCoro::Task<void> HomePageRepository::savePrinterUrl(QString url)
{
    co_await Preferences::instance().save(settings::printerUrl, url);
}

QCoro::Task<bool> HomePageRepository::startService()
{
    // Only the save is guarded. Any std::exception from the store becomes false instead of passing
    // up to the caller.
    try {
        co_await Preferences::instance().save(settings::serviceStarted, true);
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<bool>> HomePageRepository::getServiceStatus()
{
    // None when the flag was never stored.
    co_return co_await Preferences::instance().read(settings::serviceStarted);
}

QCoro::Task<void> HomePageRepository::addLanguageBool(QList<bool> flags)
{
    // The flags are stored as texts made by language_flags::toTexts; getLanguageBool turns them
    // back with fromTexts.
    co_await Preferences::instance().save(settings::languageFlags, language_flags::toTexts(flags));
}

QCoro::Task<std::optional<QList<bool>>> HomePageRepository::getLanguageBool()
{
    auto reading = Preferences::instance().read(settings::languageFlags);
    const std::optional<QStringList> stored = co_await reading;
    // Only a missing value gives none; anything stored, even an empty list, goes through
    // fromTexts.
    if (!stored)
        co_return std::nullopt;
    co_return language_flags::fromTexts(*stored);
}
