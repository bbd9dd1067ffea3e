/*
 * Describes, for an error report, the loaded modules that hold a stack trace's frame addresses. On
 * Linux, dl_iterate_phdr walks the loader's list and calls visit() for each module. visit() spans
 * the module's loadable segments, keeps the module only if an address falls inside that span, and
 * reads its GNU build id from note segments already mapped in memory. The build id is also
 * rewritten as the GUID-shaped debug id of debugIdOfBuildId. On other platforms the list is empty.
 */
#include "core/platform/error_reporting/debug_image.h"

#include <QFileInfo>

#include <algorithm>

#if defined(__linux__)
#include <elf.h>
#include <link.h>
#endif

QString debugIdOfBuildId(const QByteArray &buildId)
{
    QByteArray guid = buildId.left(16);
    // A build id shorter than 16 bytes is padded with zeros. A longer one, such as the common
    // 20-byte SHA-1 id, is cut to 16 bytes.
    guid.append(QByteArray(16 - guid.size(), '\0'));
    // The first three fields of a GUID are numbers; the build id's bytes are their little-endian
    // form, so the text shows them turned around.
    std::reverse(guid.begin(), guid.begin() + 4);
    std::reverse(guid.begin() + 4, guid.begin() + 6);
    std::reverse(guid.begin() + 6, guid.begin() + 8);
    const QByteArray hex = guid.toHex();
    // Groups of 8, 4, 4, 4 and 12 hex digits. Bytes 01 02 03 … 10 become
    // "04030201-0605-0807-090a-0b0c0d0e0f10".
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                               hex.mid(16, 4) + '-' + hex.mid(20));
}

#if defined(__linux__)

namespace {

struct Search
{
    const std::vector<quintptr> *addresses;
    QList<DebugImage> found;
};

QByteArray buildIdOf(const dl_phdr_info &module)
{
    for (ElfW(Half) i = 0; i < module.dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = module.dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        // Segment addresses are relative to the module's load base, dlpi_addr. The notes are read
        // straight from mapped memory.
        const char *note = reinterpret_cast<const char *>(module.dlpi_addr + header.p_vaddr);
        const char *end = note + header.p_memsz;
        // Each note: its header, then its name and its description, each padded to 4 bytes.
        while (note + sizeof(ElfW(Nhdr)) <= end) {
            const auto *entry = reinterpret_cast<const ElfW(Nhdr) *>(note);
            const char *name = note + sizeof(ElfW(Nhdr));
            // Name and description are each padded to a multiple of 4. A name size of 4 ("GNU"
            // with its terminator) puts the description 4 bytes after the name; a size of 5 would
            // put it 8 bytes after.
            const char *description = name + ((entry->n_namesz + 3) & ~3u);
            // If a note claims more bytes than the segment holds, the walk of this segment ends
            // there.
            if (description + entry->n_descsz > end)
                break;
            // Four bytes are compared, so the terminating zero of "GNU" is part of the match.
            if (entry->n_type == NT_GNU_BUILD_ID && entry->n_namesz == 4 &&
                std::equal(name, name + 4, "GNU"))
                return QByteArray(description, qsizetype(entry->n_descsz));
            note = description + ((entry->n_descsz + 3) & ~3u);
        }
    }
    return {};
}

QString pathOf(const dl_phdr_info &module)
{
    if (module.dlpi_name && *module.dlpi_name)
        return QString::fromLocal8Bit(module.dlpi_name);
    // The program itself has no name in the loader's list.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

int visit(dl_phdr_info *module, size_t, void *argument)
{
    auto *search = static_cast<Search *>(argument);
    // low starts at the highest address so that the first PT_LOAD segment sets it. A module
    // without loadable segments leaves low above high and is skipped.
    quintptr low = ~quintptr(0);
    quintptr high = 0;
    for (ElfW(Half) i = 0; i < module->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = module->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        low = std::min<quintptr>(low, module->dlpi_addr + header.p_vaddr);
        high = std::max<quintptr>(high, module->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    if (low >= high)
        return 0;
    // Each address is tested against the whole span from the lowest to the highest loaded byte,
    // gaps between segments included.
    const bool holdsFrame =
        std::any_of(search->addresses->cbegin(), search->addresses->cend(),
                    [low, high](quintptr address) { return address >= low && address < high; });
    if (!holdsFrame)
        return 0;
    const QByteArray buildId = buildIdOf(*module);
    // imageSize is high minus low. The debug id stays empty for a module without a build id.
    search->found.append({pathOf(*module), QString::fromLatin1(buildId.toHex()),
                          buildId.isEmpty() ? QString() : debugIdOfBuildId(buildId), low,
                          high - low});
    // Returning 0 keeps dl_iterate_phdr going, so every module that holds an address is listed, in
    // the loader's order.
    return 0;
}

} // namespace

QList<DebugImage> debugImagesContaining(const std::vector<quintptr> &addresses)
{
    Search search{&addresses, {}};
    // With no addresses no module can match, so the loader's list is not walked.
    if (!addresses.empty())
        dl_iterate_phdr(&visit, &search);
    return search.found;
}

#else

// Elsewhere the frames go with their addresses alone.
QList<DebugImage> debugImagesContaining(const std::vector<quintptr> &)
{
    return {};
}

#endif
