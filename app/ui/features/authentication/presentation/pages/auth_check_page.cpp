#include "ui/features/authentication/presentation/pages/auth_check_page.h"

#include "core/features/authentication/presentation/pages/auth_controller.h"
#include "core/features/home/presentation/pages/homepage_controller.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/clock/clock.h"
#include "ui/features/authentication/presentation/widgets/loading_splash.h"

#include <QLabel>
#include <QStackedLayout>

namespace {

// The first fetch of a station that was printing when it stopped. What it admits is printed
// here: those reports are known from now on, so no later tick would print them.
QCoro::Task<void> fetchAndPrint(std::shared_ptr<HomePageController> controller)
{
    co_await controller->poll();
}

} // namespace

AuthCheckPage::AuthCheckPage(QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_splash(new LoadingSplash(this)),
      m_error(new QLabel(this)), m_empty(new QWidget(this)), m_wait(appClock().createTimer())
{
    setObjectName(QStringLiteral("authCheckPage"));
    m_error->setObjectName(QStringLiteral("authCheckError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_empty->setObjectName(QStringLiteral("authCheckEmpty"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_splash);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_empty);
    m_wait->setSingleShot(true);

    Ref ref(CellContainer::current());
    showState(ref.observe(authStateProvider, this,
                          [this](const AsyncValue<AuthCheckState> &state) { showState(state); }));
}

AuthCheckPage::~AuthCheckPage() = default;

void AuthCheckPage::showState(const AsyncValue<AuthCheckState> &state)
{
    if (state.isLoading()) {
        m_stack->setCurrentWidget(m_splash);
        return;
    }
    if (state.hasError()) {
        const QString text = QString(QStringLiteral("Error: ") + state.errorText());
        m_error->setText(text);
        m_error->setAccessibleName(text);
        m_stack->setCurrentWidget(m_error);
        return;
    }
    m_stack->setCurrentWidget(m_empty);
    const AuthCheckState value = state.value();
    m_wait->disconnect(this);
    connect(m_wait.get(), &ClockTimer::timeout, this, [this, value] { goOn(value); });
    m_wait->start(navigationDelay);
}

void AuthCheckPage::goOn(AuthCheckState state)
{
    Ref ref(CellContainer::current());
    const std::shared_ptr<AuthController> controller = ref.read(authControllerProvider);
    switch (state) {
    case AuthCheckState::none:
        controller->goToLogIn();
        break;
    case AuthCheckState::logIn:
        controller->goToHomePage();
        break;
    case AuthCheckState::onService:
        controller->goToHomePage();
        unawaited(fetchAndPrint(ref.read(homePageControllerProvider)), "first fetch at start");
        break;
    }
}
