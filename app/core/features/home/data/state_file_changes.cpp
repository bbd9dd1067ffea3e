/*
 * Builds each ledger change as a closure that captures its values now and runs its SQL later
 * against the connection it is handed. The closure returns false at the first statement the file
 * refuses. The caller runs it inside its own transaction, so a change that stops halfway is rolled
 * back as a whole.
 */
#include "core/features/home/data/state_file_changes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

namespace state_file_changes {

QString timeText(const QDateTime &moment)
{
    // Every stored time passes through here in UTC with one layout, so comparing the texts, as the
    // settled trimming does, orders them like the times.
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

StateFileChange fetched(QString company, std::optional<QDateTime> watermark, QList<Report> reports,
                        QDateTime dueAt)
{
    return [company, watermark, reports, dueAt](StateFileConnection &file) {
        QList<QVariantList> rows;
        rows.reserve(reports.size());
        const QString due = timeText(dueAt);
        for (const Report &report : reports)
            rows.append(
                {*report.id(), company,
                 QString::fromUtf8(QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact)),
                 due});
        // Without a watermark only the reports are stored, and the company's stored reference
        // stays as it was.
        if (watermark &&
            !file.run(QStringLiteral("INSERT INTO watermark (company, reference) VALUES (?, ?) "
                                     "ON CONFLICT(company) DO UPDATE SET reference = "
                                     "excluded.reference"),
                      {company, timeText(*watermark)}))
            return false;
        // A report already unsettled under the same id keeps its row, its due time and its failed
        // tries.
        return file.runEach(QStringLiteral("INSERT OR IGNORE INTO unsettled (id, company, "
                                           "report, due_at) VALUES (?, ?, ?, ?)"),
                            rows);
    };
}

StateFileChange submitting(QString id, QString printerUrl)
{
    return [id, printerUrl](StateFileConnection &file) {
        // A job id of 0 records that the document is being handed to this printer before its
        // answer comes. Reading the file back turns it into a pending hand-over.
        return file.run(
            QStringLiteral("UPDATE unsettled SET job_printer = ?, job_id = 0 WHERE id = ?"),
            {printerUrl, id});
    };
}

StateFileChange job(QString id, QString printerUrl, int jobId)
{
    return [id, printerUrl, jobId](StateFileConnection &file) {
        return file.run(
            QStringLiteral("UPDATE unsettled SET job_printer = ?, job_id = ? WHERE id = ?"),
            {printerUrl, jobId, id});
    };
}

StateFileChange retry(QString id, int failedTries, QDateTime dueAt,
                      std::optional<QString> submittingTo)
{
    // A job id of 0 keeps a hand-over without an answer; else the finished job is forgotten.
    const QVariant printer = submittingTo ? QVariant(*submittingTo) : QVariant();
    const QVariant job = submittingTo ? QVariant(0) : QVariant();
    return [id, failedTries, dueAt, printer, job](StateFileConnection &file) {
        return file.run(QStringLiteral("UPDATE unsettled SET failed_tries = ?, due_at = ?, "
                                       "job_printer = ?, job_id = ? WHERE id = ?"),
                        {failedTries, timeText(dueAt), printer, job, id});
    };
}

StateFileChange settled(QString id, bool printed, QDateTime at, QDateTime keepSince,
                        int mostSettled)
{
    // For example, with mostSettled 3 and seqs 1, 2, 5 and 9, the subquery picks 2 and only seq 1
    // goes. With fewer rows than mostSettled the subquery yields NULL and nothing goes.
    return [id, printed, at, keepSince, mostSettled](StateFileConnection &file) {
        // The statements run in order and the && chain stops at the first refusal. An id settled
        // again keeps its seq, since the upsert changes only printed and settled_at.
        return file.run(QStringLiteral("DELETE FROM unsettled WHERE id = ?"), {id}) &&
               file.run(
                   QStringLiteral("INSERT INTO settled (id, printed, settled_at) "
                                  "VALUES (?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                                  "printed = excluded.printed, settled_at = excluded.settled_at"),
                   {id, printed ? 1 : 0, timeText(at)}) &&
               file.run(QStringLiteral("DELETE FROM settled WHERE settled_at < ?"),
                        {timeText(keepSince)}) &&
               // The newest `mostSettled` stay, however far apart their numbers lie.
               file.run(QStringLiteral("DELETE FROM settled WHERE seq < (SELECT seq FROM settled "
                                       "ORDER BY seq DESC LIMIT 1 OFFSET ?)"),
                        {mostSettled - 1});
    };
}

StateFileChange logout(QString company)
{
    return [company](StateFileConnection &file) {
        // Settled ids are kept; only the company's watermark and its unsettled reports go.
        return file.run(QStringLiteral("DELETE FROM watermark WHERE company = ?"), {company}) &&
               file.run(QStringLiteral("DELETE FROM unsettled WHERE company = ?"), {company});
    };
}

} // namespace state_file_changes
