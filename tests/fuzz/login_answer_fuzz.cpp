// The login call's answer: UTF-8 JSON holding one object, or a std::runtime_error that says
// which it is not.
#include "core/features/authentication/data/repositories/login_answer.h"

#include <QJsonValue>

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QJsonObject answer = parseLoginAnswer(body);
        (void)answer.value(QStringLiteral("access_token")).toString();
        (void)answer.contains(QStringLiteral("error"));
    } catch (const std::runtime_error &) {
    }
    return 0;
}
