#pragma once

#include <QWidget>

class QVBoxLayout;

// The lasting notices of the station's own files (a state file that cannot be written, one of a
// newer version, one moved aside), one line each, for as long as each lasts.
class StoredFileNoticesView final : public QWidget
{
    Q_OBJECT
public:
    explicit StoredFileNoticesView(QWidget *parent = nullptr);

private:
    void showNotices();

    QVBoxLayout *m_layout;
};
