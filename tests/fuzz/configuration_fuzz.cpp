// The packaged configuration file: every text parses to keys and values (or is refused as empty),
// and the start-up check and the size limits read those values without failing.
#include "core/platform/config/answer_limits.h"
#include "core/platform/config/configuration_check.h"
#include "core/platform/config/dot_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    DotEnv env;
    try {
        env.loadFromText(text);
    } catch (const ConfigFileEmptyError &) {
        return 0; // a file with no setting at all is refused as such
    }
    try {
        (void)checkConfiguration(env);
    } catch (const ConfigValueError &) {
        // a value the station cannot work with, named: start-up stops with that message
    }
    for (const QString &value : DotEnv::parse(text))
        (void)answer_limits::parseByteCount(value);
    return 0;
}
