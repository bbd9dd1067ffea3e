#include "core/platform/storage/stored_file_notices.h"

const ValueCell<QList<StoredFileNotice>> storedFileNoticesProvider{
    [](Ref &) { return QList<StoredFileNotice>(); }};

void raiseStoredFileNotice(Ref &ref, const StoredFileNotice &notice)
{
    QList<StoredFileNotice> notices = ref.read(storedFileNoticesProvider);
    notices.removeIf([&](const StoredFileNotice &shown) {
        return shown.file == notice.file && shown.problem == notice.problem;
    });
    notices.append(notice);
    ref.set(storedFileNoticesProvider, notices);
}

void clearStoredFileNotice(Ref &ref, StoredFile file, StoredFileProblem problem)
{
    QList<StoredFileNotice> notices = ref.read(storedFileNoticesProvider);
    if (notices.removeIf([&](const StoredFileNotice &shown) {
            return shown.file == file && shown.problem == problem;
        }) > 0)
        ref.set(storedFileNoticesProvider, notices);
}
