#pragma once

#include <QWidget>

class QVBoxLayout;

// The notices of the station's own files (a state file that cannot be written, one of a newer
// version, one moved aside), each a short text with its details behind a button, for as long as
// the problem lasts or, for one that happened once, until the operator acknowledges it.
class StoredFileNoticesView final : public QWidget
{
    Q_OBJECT
public:
    explicit StoredFileNoticesView(QWidget *parent = nullptr);

private:
    void showNotices();

    QVBoxLayout *m_layout;
};
