#include "core/features/home/engine/report_admission.h"

#include "core/platform/clock/clock.h"

bool ReceivedReportIds::contains(const std::optional<QString> &id) const
{
    return id ? m_texts.contains(*id) : m_hasMissingId;
}

bool ReceivedReportIds::insert(const std::optional<QString> &id)
{
    return insert(id, appClock().now());
}

bool ReceivedReportIds::insert(const std::optional<QString> &id, const QDateTime &at)
{
    if (contains(id))
        return false;
    if (!id) {
        m_hasMissingId = true;
        return true;
    }
    m_texts.insert(*id, at);
    m_arrivals.push_back({at, *id});
    return true;
}

void ReceivedReportIds::forgetAdmittedBefore(const QDateTime &moment)
{
    while (!m_arrivals.empty() && m_arrivals.front().at < moment) {
        m_texts.remove(m_arrivals.front().id);
        m_arrivals.pop_front();
    }
    // A burst of ids leaves no large table behind once it is forgotten.
    if (m_texts.capacity() > 4 * (m_texts.size() + 64))
        m_texts.squeeze();
}

void ReceivedReportIds::clear()
{
    m_texts.clear();
    m_hasMissingId = false;
    m_arrivals.clear();
}

ReceivedReportIds &receivedReportIds()
{
    static ReceivedReportIds ids;
    return ids;
}

Admission admitBatch(const QList<Report> &listed, const QList<Report> &batch,
                     ReceivedReportIds &received,
                     const std::function<bool(const QString &)> &takenOnElsewhere)
{
    Admission admission;
    // One reading for the batch: the local time costs microseconds, which a large answer
    // multiplies into a stalled screen.
    const QDateTime now = appClock().now();
    for (const Report &report : batch) {
        if (received.contains(report.id()))
            continue;
        if (report.id() && takenOnElsewhere && takenOnElsewhere(*report.id()))
            continue;
        received.insert(report.id(), now);
        admission.newReports.append(report);
    }
    admission.listed = listed + admission.newReports;
    // Oldest first: what no longer fits leaves from the front, so the newest stay visible.
    if (admission.listed.size() > maxListedReports)
        admission.listed.remove(0, admission.listed.size() - maxListedReports);
    return admission;
}
