/*
 * Checks the local log and then the settings file, one after the other, asking each whether a
 * newer program wrote it. Each such file is reported as a stored-file problem with its own text.
 */
#include "core/features/home/engine/newer_stored_files.h"

#include "core/features/home/domain/home_cells.h"
#include "core/features/home/engine/state_file_watch.h"
#include "core/platform/logging/log_sink.h"
#include "core/platform/plugins/plugin_registry.h"
#include "core/platform/plugins/preferences_plugin.h"

QCoro::Task<void> reportNewerStoredFiles(Ref ref)
{
    // Skipped when no log is provided; the settings check runs regardless.
    if (const auto log = ref.read(logProvider)) {
        if (const auto file = co_await log->writtenByNewerProgram())
            reportStoredFileProblem(
                ref, {StoredFile::log, StoredFileProblem::newer, *file},
                QStringLiteral("The local log %1 was written by a newer version of the program: "
                               "it is left as it is and keeps no records")
                    .arg(*file));
    }
    // Without a registered preferences plugin there is no settings file to check.
    if (const auto preferences = PluginRegistry::instance().find<PreferencesPlugin>()) {
        if (const auto file = co_await preferences->writtenByNewerProgram())
            reportStoredFileProblem(
                ref, {StoredFile::settings, StoredFileProblem::newer, *file},
                QStringLiteral("The settings file %1 was written by a newer version of the "
                               "program: only the settings this version knows are saved in it, "
                               "and the others are left as they are")
                    .arg(*file));
    }
}
