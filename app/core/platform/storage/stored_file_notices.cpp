/*
 * Keeps the on-screen list of stored-file notices in a value cell that starts empty, where a new
 * notice replaces any earlier one of the same file and problem. One-off notices are also mirrored
 * in the preference store as tab-separated text, so restoreStoredFileNotices can show them again
 * after a restart until acknowledgeStoredFileNotice removes them. The store is written in the
 * background, unawaited, and only when a preferences plugin is registered.
 */
#include "core/platform/storage/stored_file_notices.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/plugins/preferences_plugin.h"
#include "core/platform/preferences/preferences.h"
#include "core/platform/preferences/station_settings.h"

#include <algorithm>
#include <optional>
#include <utility>

const ValueCell<QList<StoredFileNotice>> storedFileNoticesProvider{
    [](Ref &) { return QList<StoredFileNotice>(); }};

namespace {

bool sameKind(const StoredFileNotice &one, const StoredFileNotice &other)
{
    return one.file == other.file && one.problem == other.problem;
}

// The files by the names the preference store keeps them under.
constexpr std::pair<StoredFile, const char *> fileNames[] = {
    {StoredFile::state, "state"}, {StoredFile::log, "log"}, {StoredFile::settings, "settings"}};

// A one-off notice as the preference store keeps it: "file<tab>movedAside<tab>detail" (only a
// file moved aside is one-off).
QString stored(const StoredFileNotice &notice)
{
    // Only the file's name and the detail are written, and the problem is always written as
    // movedAside, so this form is for one-off notices.
    for (const auto &[file, name] : fileNames)
        if (file == notice.file)
            return QLatin1String(name) + QStringLiteral("\tmovedAside\t") + notice.detail;
    return {};
}

std::optional<StoredFileNotice> restored(const QString &text)
{
    const QStringList parts = text.split(u'\t');
    // The remaining parts are joined again so that a detail with tabs survives:
    // "log\tmovedAside\ta\tb" gives the detail "a\tb".
    if (parts.size() < 3 || parts.at(1) != QLatin1String("movedAside"))
        return std::nullopt;
    for (const auto &[file, name] : fileNames)
        if (parts.at(0) == QLatin1String(name))
            return StoredFileNotice{file, StoredFileProblem::movedAside, parts.mid(2).join(u'\t')};
    return std::nullopt;
}

// Without a preference store (a test of the engine alone) nothing is kept.
bool canKeep()
{
    return PluginRegistry::instance().find<PreferencesPlugin>() != nullptr;
}

// The kept list changed by one notice: added in place of one of its kind, or removed.
QCoro::Task<void> keep(StoredFileNotice notice, bool shown)
{
    if (!canKeep())
        co_return;
    Preferences &preferences = Preferences::instance();
    QStringList kept = (co_await preferences.read(station_settings::unacknowledgedNotices))
                           .value_or(QStringList());
    const auto before = kept;
    // An entry that no longer parses is dropped along with the one of the notice's kind, so every
    // change also clears out unreadable entries.
    kept.removeIf([&notice](const QString &text) {
        const auto was = restored(text);
        return !was || sameKind(*was, notice);
    });
    if (shown)
        kept.append(stored(notice));
    // Nothing is saved when the list is unchanged, for example when a notice that was never kept
    // is forgotten.
    if (kept != before)
        co_await preferences.save(station_settings::unacknowledgedNotices, kept);
}

} // namespace

void raiseStoredFileNotice(Ref &ref, const StoredFileNotice &notice)
{
    QList<StoredFileNotice> notices = ref.read(storedFileNoticesProvider);
    // The new notice goes at the end, so the list stays in the order the notices were raised.
    notices.removeIf([&](const StoredFileNotice &shown) { return sameKind(shown, notice); });
    notices.append(notice);
    ref.set(storedFileNoticesProvider, notices);
    if (isOneOff(notice))
        unawaited(keep(notice, true), "keeping a notice until it is acknowledged");
}

void clearStoredFileNotice(Ref &ref, StoredFile file, StoredFileProblem problem)
{
    QList<StoredFileNotice> notices = ref.read(storedFileNoticesProvider);
    // removeIf returns how many notices it removed, and the cell is set only when at least one
    // went, so nothing that reads the cell is disturbed needlessly.
    if (notices.removeIf([&](const StoredFileNotice &shown) {
            return shown.file == file && shown.problem == problem;
        }) > 0)
        ref.set(storedFileNoticesProvider, notices);
}

bool isOneOff(const StoredFileNotice &notice)
{
    return notice.problem == StoredFileProblem::movedAside;
}

void acknowledgeStoredFileNotice(Ref &ref, const StoredFileNotice &notice)
{
    clearStoredFileNotice(ref, notice.file, notice.problem);
    // This runs for any notice; for one that is not one-off there is normally no kept entry of its
    // kind to remove.
    unawaited(keep(notice, false), "forgetting an acknowledged notice");
}

QCoro::Task<void> restoreStoredFileNotices(Ref ref)
{
    if (!canKeep())
        co_return;
    const QStringList kept =
        (co_await Preferences::instance().read(station_settings::unacknowledgedNotices))
            .value_or(QStringList());
    QList<StoredFileNotice> notices = ref.read(storedFileNoticesProvider);
    const auto before = notices;
    for (const QString &text : kept) {
        const auto notice = restored(text);
        // One raised in this run already is the newer of its kind.
        if (notice &&
            std::none_of(notices.begin(), notices.end(),
                         [&](const StoredFileNotice &shown) { return sameKind(shown, *notice); }))
            notices.append(*notice);
    }
    // The cell is read after the await, so notices raised while the store was being read are kept,
    // and the kept ones are added after them.
    if (notices != before)
        ref.set(storedFileNoticesProvider, notices);
}
