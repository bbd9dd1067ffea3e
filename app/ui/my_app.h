#pragma once

#include <QWidget>

class Navigator;
class NoticeHost;

// The application frame: theme, the one navigator (opening on the auth check) and the notice
// host at the bottom.
class MyApp final : public QWidget
{
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);

    static inline const QString title = QStringLiteral("TARV printer");

    Navigator *navigator() const { return m_navigator; }
    NoticeHost *noticeHost() const { return m_noticeHost; }

private:
    void applyTheme();

    Navigator *m_navigator;
    NoticeHost *m_noticeHost;
};

// The root view: owns the cell container for the run, around MyApp.
class AppRoot final : public QWidget
{
    Q_OBJECT
public:
    explicit AppRoot(QWidget *parent = nullptr);
    ~AppRoot() override;

    MyApp *app() const { return m_app; }

private:
    class CellContainer *m_container;
    MyApp *m_app;
};
