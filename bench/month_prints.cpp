#include "month_prints.h"

#include "core/platform/plugins/printing_plugin.h"

#include <QFile>

#include <algorithm>

namespace {

// The last bytes of the submitted document, where the stand-in PDF names its report.
QByteArray documentEnd(const PrintJobRequest &request)
{
    constexpr qint64 endBytes = 256;
    if (request.pdfPath.isEmpty())
        return request.pdf.right(endBytes);
    QFile file(request.pdfPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qMax<qint64>(0, file.size() - endBytes)))
        return {};
    return file.readAll();
}

QString reportIdOf(const QByteArray &pdf)
{
    const qsizetype at = pdf.lastIndexOf("%report ");
    return at < 0 ? QString() : QString::fromUtf8(pdf.mid(at + 8).trimmed());
}

} // namespace

MonthPrints::MonthPrints(qint64 firstReportNumber, qint64 reports)
    : m_firstReportNumber(firstReportNumber), m_printsOf(size_t(reports), 0)
{}

void MonthPrints::count(const PrintJobRequest &request)
{
    const qint64 index = reportIdOf(documentEnd(request)).toLongLong() - m_firstReportNumber;
    if (index < 0 || index >= qint64(m_printsOf.size())) {
        ++m_unmatchedJobs;
        return;
    }
    m_printsOf[index] = quint8(std::min(m_printsOf[index] + 1, 255));
}

MonthPrints::Tally MonthPrints::tally(qint64 reports) const
{
    Tally tally;
    for (qint64 i = 0; i < reports; ++i) {
        const quint8 prints = m_printsOf[size_t(i)];
        tally.once += prints == 1;
        tally.twice += prints > 1;
        tally.never += prints == 0;
    }
    return tally;
}
