/*
 * Builds the login screen and carries a button press through to the controller. Each of the three
 * inputs is backed by a text cell observed at construction, and each field and its cell copy each
 * other's text. A press is ignored while a login is loading or an earlier press is still checking.
 * Otherwise it validates the fields, awaits the reachability check, stores the user id in the
 * username cell and starts the controller's login without awaiting it. The controller's loading
 * state turns the button label into dots, and locale or language changes relabel everything.
 */
#include "ui/features/authentication/presentation/pages/log_in_page.h"

#include "core/features/authentication/presentation/pages/auth_controller.h"
#include "core/features/home/presentation/pages/language_cells.h"
#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "ui/common_widgets/app_version_widget.h"
#include "ui/common_widgets/appbar_widget.h"
#include "ui/common_widgets/custom_buttons.h"
#include "ui/features/authentication/presentation/pages/log_in_controller.h"
#include "ui/platform/navigation/reachability_dialog.h"
#include "ui/startup/station_look.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fixed width of the form column; the page centres it between two stretches.
constexpr int formWidth = 360;

// Waits for the reachability check, then starts the login unless the screen went meanwhile.
QCoro::Task<void> checkThenLogIn(QPointer<LogInPage> page, std::function<void()> start,
                                 std::function<void()> done)
{
    const bool online = co_await checkInternetWithDialog();
    if (!page)
        co_return;
    if (online)
        start();
    done();
}

} // namespace

LogInPage::LogInPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logInPage"));
    setAutoFillBackground(true);
    Ref ref(CellContainer::current());
    // The cells are observed before buildForm because buildInput reads input.text for each field's
    // starting text.
    m_inputs[0].labelKey = QStringLiteral("general.company_id");
    // The listeners do nothing; the field follows its cell through the textChanged connection made
    // in buildInput.
    m_inputs[0].text = ref.observe(companyControllerProvider, this, [](const auto &) {});
    m_inputs[1].labelKey = QStringLiteral("general.user_id");
    m_inputs[1].text = ref.observe(usernameControllerProvider, this, [](const auto &) {});
    m_inputs[2].labelKey = QStringLiteral("general.password");
    m_inputs[2].text = ref.observe(passwordControllerProvider, this, [](const auto &) {});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);
    layout->addWidget(new PrintAppBar(false, this));
    layout->addStretch(1);
    layout->addWidget(buildForm(), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(new AppVersionWidget(this));

    // A notification may carry a different controller object, so the pointer onPressed uses is
    // replaced before the button is updated.
    m_controller = ref.observe(logInControllerProvider, this,
                               [this](const std::shared_ptr<LogInController> &controller) {
                                   m_controller = controller;
                                   showLoading(controller->state().isLoading());
                               });
    // Needs m_button, so it comes after buildForm; it gives the button its state before any
    // notification.
    showLoading(m_controller->state().isLoading());
    // The switch's cell is observed so that a language change reaches this screen too.
    ref.observe(languageBoolListProvider, this, [this](const QList<bool> &) { relabel(); });
    // Both this and the language cell lead to relabel, which only sets texts, so running it twice
    // is harmless.
    connect(&Localization::instance(), &Localization::localeChanged, this, &LogInPage::relabel);
    relabel();
}

LogInPage::~LogInPage() = default;

QWidget *LogInPage::buildForm()
{
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("logInForm"));
    form->setFixedWidth(formWidth);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(buildInput(m_inputs[0], QStringLiteral("companyId")));
    layout->addWidget(buildInput(m_inputs[1], QStringLiteral("userId")));
    layout->addWidget(buildInput(m_inputs[2], QStringLiteral("password")));
    // Only the password field masks its text.
    m_inputs[2].field->setEchoMode(QLineEdit::Password);

    m_button = new QPushButton(form);
    m_button->setObjectName(QStringLiteral("logInButton"));
    setButtonLook(m_button, ButtonLook::standOut);
    m_button->setMinimumHeight(44);
    m_button->setAutoDefault(false);
    m_button->setDefault(false);
    connect(m_button, &QPushButton::clicked, this, &LogInPage::onPressed);
    layout->addSpacing(12);
    layout->addWidget(m_button);
    return form;
}

QWidget *LogInPage::buildInput(Input &input, const QString &name)
{
    auto *box = new QWidget(this);
    box->setObjectName(name + QStringLiteral("Box"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    input.label = new QLabel(box);
    input.label->setObjectName(name + QStringLiteral("Label"));
    input.field = new QLineEdit(box);
    input.field->setObjectName(name + QStringLiteral("Input"));
    input.field->setProperty("signInField", true);
    // Starts from the cell's current text, which is empty on a fresh showing because the cells are
    // auto-dispose.
    input.field->setText(input.text->text());
    // With the field as its buddy, the label's mnemonic moves focus to the field.
    input.label->setBuddy(input.field);
    input.error = new QLabel(box);
    input.error->setObjectName(name + QStringLiteral("Error"));
    input.error->setProperty("signInError", true);
    // Hidden until validate finds the field empty.
    input.error->setVisible(false);

    // The field and its cell follow each other; Enter does nothing (only the button logs in).
    QLineEdit *field = input.field;
    TextFieldController *text = input.text.get();
    // textEdited fires only on user edits, not on setText, so writing to the cell here cannot loop
    // back through the textChanged handler below.
    connect(field, &QLineEdit::textEdited, text, &TextFieldController::setText);
    connect(text, &TextFieldController::textChanged, field, [field](const QString &value) {
        // Skips setting the field when the change came from the field itself, so its text and
        // cursor are left alone.
        if (field->text() != value)
            field->setText(value);
    });

    layout->addWidget(input.label);
    layout->addWidget(input.field);
    layout->addWidget(input.error);
    return box;
}

void LogInPage::relabel()
{
    for (Input &input : m_inputs) {
        const QString label = translate(input.labelKey);
        input.label->setText(label);
        input.field->setAccessibleName(label);
        input.error->setText(translate(QStringLiteral("error.required")));
    }
    // Re-applies the button's text in the new language without changing the loading flag.
    showLoading(m_loading);
}

void LogInPage::showLoading(bool loading)
{
    // Kept so that relabel and onPressed know the current state.
    m_loading = loading;
    // A small pulse of dots stands for the spinner; screen readers hear "loading".
    m_button->setText(loading ? QStringLiteral("• • •")
                              : translate(QStringLiteral("auth.login.button")));
    m_button->setAccessibleName(loading ? translate(QStringLiteral("general.loading"))
                                        : translate(QStringLiteral("auth.login.button")));
}

bool LogInPage::validate()
{
    bool valid = true;
    for (Input &input : m_inputs) {
        // Not trimmed: a text of spaces is a text.
        const bool empty = input.field->text().isEmpty();
        input.error->setVisible(empty);
        // The style sheet reads the invalid property; the field is repolished so that the changed
        // value takes effect.
        input.field->setProperty("invalid", empty);
        repolish(input.field);
        // No early exit, so every field gets its message shown or hidden. For example, with only
        // the password empty the first two messages hide and the third shows, and the result is
        // false.
        valid = valid && !empty;
    }
    return valid;
}

void LogInPage::onPressed()
{
    // m_loading covers a login in flight and m_checking the reachability wait before it; a press
    // during either phase is ignored.
    if (m_loading || m_checking)
        return;
    if (!validate())
        return;
    m_checking = true;
    QPointer<LogInPage> page(this);
    // Reads the cells rather than the fields; the two hold the same text through the connections
    // made in buildInput.
    auto start = [this] {
        const QString companyId = m_inputs[0].text->text();
        const QString userId = m_inputs[1].text->text();
        const QString password = m_inputs[2].text->text();
        Ref ref(CellContainer::current());
        ref.set(usernameProvider, std::optional<QString>(userId));
        // Not awaited; the outcome reaches the page only through the controller's state and its
        // observer.
        unawaited(m_controller->logIn(companyId, userId, password), "login");
    };
    // m_checking is cleared after start has run, whether or not the check found a network.
    unawaited(checkThenLogIn(page, start, [this] { m_checking = false; }), "login press");
}
