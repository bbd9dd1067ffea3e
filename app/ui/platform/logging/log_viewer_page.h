#pragma once

#include "core/platform/logging/log_record.h"

#include <QList>
#include <QWidget>

#include <memory>

class LogSink;
class LogRecordListModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

// The page of the local log: "My Logs" with a back control and a clear-all action, then the
// records newest first under "Logs", narrowed by a text search and a level choice. It follows
// the sink: records added or cleared elsewhere show up at once.
class LogViewerPage final : public QWidget
{
    Q_OBJECT
public:
    explicit LogViewerPage(std::shared_ptr<LogSink> sink, QWidget *parent = nullptr);

signals:
    // The back control was pressed; whoever opened the page closes it.
    void backRequested();

private:
    void reload();
    void relabel();
    void showEmptyState();
    void showRecords(QList<LogRecord> records);
    void clearAll();
    LogQuery currentQuery() const;

    std::shared_ptr<LogSink> m_sink;
    LogRecordListModel *m_model;
    QLineEdit *m_search;
    QComboBox *m_level;
    QListView *m_list;
    QToolButton *m_back;
    QToolButton *m_clear;
    // Says that there are no records, or that none matches the search and the level.
    QLabel *m_empty;
    bool m_loading = false;
    bool m_reloadAgain = false;
};
