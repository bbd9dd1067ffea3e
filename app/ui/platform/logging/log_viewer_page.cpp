/*
 * Shows the log sink's records in a card list under a top bar and a search field with a level
 * choice. Each change of the search text, the level or the sink calls reload, which asks the sink
 * for the records matching currentQuery and hands them to showRecords. showRecords fills the model
 * and chooses between the list and the empty-state label. relabel sets the translated texts and
 * runs again on each locale change.
 */
#include "ui/platform/logging/log_viewer_page.h"

#include "core/platform/async/unawaited.h"
#include "core/platform/l10n/localization.h"
#include "core/platform/logging/log_sink.h"
#include "ui/platform/logging/log_record_delegate.h"
#include "ui/platform/logging/log_record_list_model.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// parent must not be null: its style supplies the icon.
QToolButton *iconButton(QStyle::StandardPixmap icon, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize({24, 24});
    button->setAutoRaise(true);
    return button;
}

} // namespace

LogViewerPage::LogViewerPage(std::shared_ptr<LogSink> sink, QWidget *parent)
    : QWidget(parent), m_sink(std::move(sink)), m_model(new LogRecordListModel(this)),
      m_search(new QLineEdit(this)), m_level(new QComboBox(this)), m_list(new QListView(this))
{
    setObjectName(QStringLiteral("logViewerPage"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    m_back = iconButton(QStyle::SP_ArrowBack, QStringLiteral("logViewerBackButton"), this);
    auto *pageTitle = new QLabel(QStringLiteral("My Logs"), this);
    pageTitle->setObjectName(QStringLiteral("logViewerPageTitle"));
    QFont pageTitleFont = pageTitle->font();
    pageTitleFont.setPointSizeF(std::max(12.0, pageTitleFont.pointSizeF() * 1.4));
    pageTitleFont.setBold(true);
    pageTitle->setFont(pageTitleFont);
    m_clear = iconButton(QStyle::SP_TrashIcon, QStringLiteral("logViewerClearButton"), this);

    auto *topBar = new QHBoxLayout;
    topBar->addWidget(m_back);
    topBar->addWidget(pageTitle, 1);
    topBar->addWidget(m_clear);

    auto *title = new QLabel(QStringLiteral("Logs"), this);
    title->setObjectName(QStringLiteral("logViewerTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_search->setObjectName(QStringLiteral("logViewerSearchField"));
    m_search->setClearButtonEnabled(true);

    m_level->setObjectName(QStringLiteral("logViewerLevelChoice"));
    // Item 0 has no data, so choosing it leaves the query without a level; the other items carry
    // the level as an int. Its text is set by relabel.
    m_level->addItem(QString());
    for (const LogLevel level : {LogLevel::Info, LogLevel::Error})
        m_level->addItem(QStringLiteral("Level.") + logLevelName(level), int(level));

    auto *filters = new QHBoxLayout;
    filters->addWidget(m_search, 1);
    filters->addWidget(m_level);

    m_list->setObjectName(QStringLiteral("logViewerList"));
    m_list->setAccessibleName(QStringLiteral("Logs"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LogRecordDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Fits the delegate, which gives every record the same height.
    m_list->setUniformItemSizes(true);
    // Entries follow the page's width, also after it narrowed and widened again.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addLayout(topBar);
    layout->addWidget(title);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("logViewerEmpty"));
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(16, 32, 16, 16);
    m_empty->hide();
    // The list and the empty label both take stretch 1; showEmptyState keeps exactly one of them
    // visible, so the visible one fills the rest of the page.
    layout->addWidget(m_empty, 1);

    connect(m_back, &QToolButton::clicked, this, &LogViewerPage::backRequested);
    connect(m_clear, &QToolButton::clicked, this, &LogViewerPage::clearAll);
    connect(&Localization::instance(), &Localization::localeChanged, this, &LogViewerPage::relabel);
    // relabel also runs showEmptyState, so it needs m_list and m_empty, both made above.
    relabel();
    connect(m_search, &QLineEdit::textChanged, this, &LogViewerPage::reload);
    connect(m_level, &QComboBox::currentIndexChanged, this, &LogViewerPage::reload);
    connect(m_sink.get(), &LogSink::changed, this, &LogViewerPage::reload);
    reload();
}

LogQuery LogViewerPage::currentQuery() const
{
    LogQuery query;
    query.text = m_search->text().trimmed();
    const QVariant level = m_level->currentData();
    // Invalid only for item 0, the all-levels entry.
    if (level.isValid())
        query.level = LogLevel(level.toInt());
    return query;
}

void LogViewerPage::reload()
{
    // One listing at a time; changes during it are picked up by one more listing afterwards.
    if (m_loading) {
        m_reloadAgain = true;
        return;
    }
    m_loading = true;
    QCoro::connect(m_sink->records(currentQuery()), this,
                   [this](QList<LogRecord> records) { showRecords(std::move(records)); });
}

void LogViewerPage::relabel()
{
    // The tooltips double as accessible names, so both follow the locale.
    const std::pair<QToolButton *, const char *> buttons[] = {{m_back, "log_page.back"},
                                                              {m_clear, "log_page.clear_all"}};
    for (const auto &[button, key] : buttons) {
        button->setToolTip(translate(QLatin1String(key)));
        button->setAccessibleName(button->toolTip());
    }
    m_search->setPlaceholderText(translate(QStringLiteral("log_page.search")));
    m_search->setAccessibleName(m_search->placeholderText());
    m_level->setAccessibleName(translate(QStringLiteral("log_page.level")));
    m_level->setItemText(0, translate(QStringLiteral("log_page.all_levels")));
    showEmptyState();
}

void LogViewerPage::showEmptyState()
{
    // While a listing runs the list stays shown, so a model that is empty for the moment does not
    // flash the empty text.
    const bool empty = m_model->rowCount() == 0 && !m_loading;
    const LogQuery query = currentQuery();
    const bool filtered = !query.text.isEmpty() || query.level.has_value();
    // The no-match text when a search or a level narrows the query, the empty text otherwise.
    m_empty->setText(translate(filtered ? QStringLiteral("log_page.no_match")
                                        : QStringLiteral("log_page.empty")));
    m_empty->setAccessibleName(m_empty->text());
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

void LogViewerPage::showRecords(QList<LogRecord> records)
{
    m_model->setRecords(std::move(records));
    // Cleared before showEmptyState so that an empty result counts, and before the follow-up
    // reload, which would otherwise only set m_reloadAgain again.
    m_loading = false;
    showEmptyState();
    if (m_reloadAgain) {
        m_reloadAgain = false;
        reload();
    }
}

void LogViewerPage::clearAll()
{
    // Not awaited; the list only changes when the sink emits changed, or when the search or the
    // level changes.
    unawaited(m_sink->clear(), "clearing the local log");
}
