#pragma once

#include "core/platform/logging/log_record.h"

#include <QAbstractListModel>
#include <QList>

// The records the log viewer shows, newest first. The display text is the message; the
// subtitle is the level as "Level." followed by its name.
class LogRecordListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        SubtitleRole = Qt::UserRole + 1,
        LevelRole,
        TimeRole
    };

    using QAbstractListModel::QAbstractListModel;

    void setRecords(QList<LogRecord> records);
    const QList<LogRecord> &records() const { return m_records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<LogRecord> m_records;
};
