#pragma once

#include "core/features/authentication/domain/auth_check_state.h"
#include "core/platform/cells/async_value.h"

#include <QWidget>

#include <memory>

class ClockTimer;
class QLabel;
class QStackedLayout;

// The first screen: waits for the sign-in state, then, a second later, sends the station to the
// login or the home screen (starting the first fetch when the service was running). A failure
// stays on screen as "Error: " and its text.
class AuthCheckPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds navigationDelay{1};

    explicit AuthCheckPage(QWidget *parent = nullptr);
    ~AuthCheckPage() override;

private:
    void showState(const AsyncValue<AuthCheckState> &state);
    void goOn(AuthCheckState state);

    QStackedLayout *m_stack;
    QWidget *m_splash;
    QLabel *m_error;
    QWidget *m_empty;
    std::unique_ptr<ClockTimer> m_wait;
};
