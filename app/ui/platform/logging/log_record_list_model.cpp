/*
 * Holds a flat list of log records and answers item roles from it: the message as display text,
 * the local time plus the level name as subtitle and in the accessible text, and the level name,
 * the raw time and an ISO-time tooltip for the other roles.
 */
#include "ui/platform/logging/log_record_list_model.h"

namespace {
QString subtitleOf(const LogRecord &record)
{
    // When, beside how grave: the time is what the operator looks for first.
    return record.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral("  ·  Level.") + logLevelName(record.level);
}
} // namespace

void LogRecordListModel::setRecords(QList<LogRecord> records)
{
    // A full reset, so views drop their rows and selection with each new list.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

int LogRecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant LogRecordListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end yields an empty value instead of an out-of-bounds read.
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const LogRecord &record = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return record.message;
    case SubtitleRole:
        return subtitleOf(record);
    case LevelRole:
        return logLevelName(record.level);
    case TimeRole:
        return record.time;
    case Qt::ToolTipRole:
        return QString(record.time.toLocalTime().toString(Qt::ISODate) + QLatin1Char('\n') +
                       record.message);
    case Qt::AccessibleTextRole:
        return QString(record.message + QStringLiteral(", ") + subtitleOf(record));
    default:
        return {};
    }
}
