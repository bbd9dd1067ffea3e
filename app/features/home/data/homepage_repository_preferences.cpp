// The stored printing parameters and the service flag of HomePageRepository.
#include "features/home/data/homepage_repository.h"
#include "features/home/data/printing_preference_keys.h"

#include "platform/preferences/preferences.h"

namespace keys = printing_preference_keys;
namespace defaults = printing_defaults;

namespace {
QCoro::Task<QString> textOr(QString key, QString fallback)
{
    const auto stored = co_await Preferences::instance().getString(key);
    co_return stored.value_or(fallback);
}
} // namespace

QCoro::Task<QStringList> HomePageRepository::getPrintingParameters()
{
    QStringList parameters;
    parameters << co_await textOr(keys::topMargin, defaults::topMargin);
    parameters << co_await textOr(keys::bottomMargin, defaults::bottomMargin);
    parameters << co_await textOr(keys::leftMargin, defaults::leftMargin);
    parameters << co_await textOr(keys::rightMargin, defaults::rightMargin);
    parameters << co_await textOr(keys::scale, defaults::scale);
    co_return parameters;
}

QCoro::Task<QString> HomePageRepository::getDelay()
{
    co_return co_await textOr(keys::delay, defaults::delay);
}

QCoro::Task<std::optional<QString>> HomePageRepository::getPrinterUrl()
{
    co_return co_await Preferences::instance().getString(keys::printerUrl);
}

QCoro::Task<void> HomePageRepository::savePrintingParameters(QString top, QString bottom,
                                                             QString left, QString right,
                                                             QString printerUrl, QString delay,
                                                             QString scale, int reportTypeIndex)
{
    Preferences &store = Preferences::instance();
    // All eight writes are issued before any is waited for; the store applies them in order.
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(store.setString(keys::topMargin, top));
    writes.push_back(store.setString(keys::bottomMargin, bottom));
    writes.push_back(store.setString(keys::leftMargin, left));
    writes.push_back(store.setString(keys::rightMargin, right));
    writes.push_back(store.setString(keys::printerUrl, printerUrl));
    writes.push_back(store.setString(keys::delay, delay));
    writes.push_back(store.setString(keys::scale, scale));
    writes.push_back(store.setInt(keys::reportTypeIndex, reportTypeIndex));
    for (auto &write : writes)
        co_await std::move(write);
}

QCoro::Task<void> HomePageRepository::savePrinterUrl(QString url)
{
    co_await Preferences::instance().setString(keys::printerUrl, url);
}

QCoro::Task<bool> HomePageRepository::startService()
{
    try {
        co_await Preferences::instance().setBool(keys::serviceStarted, true);
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<bool>> HomePageRepository::getServiceStatus()
{
    co_return co_await Preferences::instance().getBool(keys::serviceStarted);
}
