#include "core/features/home/engine/print_job_names.h"

#include "core/features/home/domain/report_model.h"

namespace {

// An IPP name (job-name, document-name) holds at most this many bytes.
constexpr qsizetype maxNameBytes = 255;

} // namespace

QString boundedName(const QString &text, qsizetype maxBytes)
{
    QString bounded;
    qsizetype bytes = 0;
    for (qsizetype at = 0; at < text.size();) {
        // A character outside the basic plane is two UTF-16 units and four bytes: whole or not
        // at all.
        const qsizetype units = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        QString character = text.mid(at, units);
        if (units == 1 && character.at(0).category() == QChar::Other_Control)
            character = QStringLiteral(" ");
        bytes += character.toUtf8().size();
        if (bytes > maxBytes)
            break;
        bounded += character;
        at += units;
    }
    return bounded;
}

PrintJobNames printJobNamesOf(const Report &report)
{
    const QString document = QStringLiteral("Report ") + report.id().value_or(QString());
    QString job = document;
    if (const auto car = report.carNumber(); car && !car->trimmed().isEmpty())
        job += QStringLiteral(" · ") + car->trimmed();
    return {boundedName(job, maxNameBytes), boundedName(document, maxNameBytes)};
}
