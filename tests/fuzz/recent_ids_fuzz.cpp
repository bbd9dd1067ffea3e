// One stored entry of the recently admitted ids: a damaged one reads as none; one that reads
// gives the same moment and id when written and read again.
#include "core/features/home/data/admitted_id_entry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto entry = parseAdmittedIdEntry(text);
    if (!entry)
        return 0;
    const auto again = parseAdmittedIdEntry(admittedIdEntryText(*entry));
    if (!again || again->id != entry->id || again->at != entry->at)
        std::abort();
    return 0;
}
