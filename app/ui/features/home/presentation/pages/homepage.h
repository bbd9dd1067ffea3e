#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class ClockTimer;
class NoticeBanner;
class QLabel;
class QVBoxLayout;
class TimerController;

// The screen of a signed-in station. It hosts the poll: started two seconds after the screen is
// shown when the service runs (or by the first save of the settings form it shows until then),
// stopped once the screen is gone. Its body is the report table, or the first-run form.
class HomePage final : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    static constexpr int startCheckMilliseconds = 2000;

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showBody(bool serviceStarted);
    void showFetchHealth();
    void relabel();
    void startIfServiceRuns();

    std::shared_ptr<TimerController> m_timerController;
    std::unique_ptr<ClockTimer> m_startCheck;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_body = nullptr;
    QPointer<QLabel> m_heading;
    // Up while the fetches keep failing, saying what fails.
    NoticeBanner *m_fetchFailingNotice;
};
