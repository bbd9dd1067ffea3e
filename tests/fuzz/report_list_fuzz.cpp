// The latest-services answer: a JSON list whose objects are read as reports. An entry that is no
// report is left out with a ReportFormatError; anything else thrown, or a report that does not
// read back the same from the JSON the state file keeps, is a finding.
#include "core/features/home/domain/report_model.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isArray())
        return 0;
    for (const QJsonValue element : document.array()) {
        if (!element.isObject())
            continue;
        try {
            const Report report = Report::fromJson(element.toObject());
            if (!(Report::fromJson(report.toJson()) == report))
                std::abort();
        } catch (const ReportFormatError &) {
        }
    }
    return 0;
}
