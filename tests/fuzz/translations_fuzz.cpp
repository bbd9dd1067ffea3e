// A translation file: a JSON object, or a TranslationLoadError; keys are then looked up whole
// and as dotted paths, and texts filled.
#include "core/platform/l10n/translations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const Translations translations =
            Translations::fromBytes(bytes, QStringLiteral("fuzz.json"));
        for (const QString &key :
             {QStringLiteral("logger"), QStringLiteral("general.report.type"),
              QStringLiteral("a.b.c.d"), QStringLiteral("."), QStringLiteral("..")}) {
            if (const auto text = translations.lookup(key))
                (void)Translations::fill(*text, {QStringLiteral("1"), QStringLiteral("{}")});
        }
    } catch (const TranslationLoadError &) {
    }
    return 0;
}
