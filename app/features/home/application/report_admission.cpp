#include "features/home/application/report_admission.h"

bool ReceivedReportIds::contains(const std::optional<QString> &id) const
{
    return id ? m_texts.contains(*id) : m_hasMissingId;
}

bool ReceivedReportIds::insert(const std::optional<QString> &id)
{
    if (contains(id))
        return false;
    if (id)
        m_texts.insert(*id);
    else
        m_hasMissingId = true;
    m_order.push_back(id);
    return true;
}

void ReceivedReportIds::clear()
{
    m_texts.clear();
    m_hasMissingId = false;
    m_order.clear();
}

ReceivedReportIds &receivedReportIds()
{
    static ReceivedReportIds ids;
    return ids;
}

Admission admitBatch(const QList<Report> &listed, const QList<Report> &batch,
                     ReceivedReportIds &received)
{
    Admission admission;
    for (const Report &report : batch) {
        if (received.insert(report.id()))
            admission.newReports.append(report);
    }
    admission.listed = listed + admission.newReports;
    // Oldest first: what no longer fits leaves from the front, so the newest stay visible.
    if (admission.listed.size() > maxListedReports)
        admission.listed.remove(0, admission.listed.size() - maxListedReports);
    return admission;
}
