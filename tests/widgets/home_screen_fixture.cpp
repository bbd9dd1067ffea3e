/*
 * Helpers for the home screen tests: a builder for Report values and fixture methods that open the
 * home page on m_window and read what it shows. openHome needs the test to have set m_window
 * first. The readers return only visible widgets, so hidden labels and rows are never counted.
 */
#include "home_screen_fixture.h"

#include "home_test_window.h"

#include <QDir>
#include <QLabel>
#include <QTest>

Report report(const QString &id, qint64 duration, std::optional<bool> printed)
{
    return Report(QStringLiteral("http://127.0.0.1:1/reports/") + id,
                  QStringLiteral("2024-05-01 09:30:00"), QStringLiteral("2024-05-01T11:45:00"),
                  duration, QStringLiteral("山田 太郎"), QStringLiteral("品川 300 あ 12-34"), id,
                  printed);
}

HomeScreenFixture::HomeScreenFixture() = default;
HomeScreenFixture::~HomeScreenFixture() = default;

HomePage *HomeScreenFixture::openHome()
{
    m_window->navigator->pushNamedAndRemoveAll(QStringLiteral("/home"));
    auto *page = qobject_cast<HomePage *>(m_window->navigator->currentPage());
    // Wrapped in a lambda because QTRY_VERIFY returns from the enclosing function on failure,
    // which a function returning a page cannot do.
    [&] { QTRY_VERIFY(page && page->isVisible()); }();
    return page;
}

QStringList HomeScreenFixture::texts(const char *name)
{
    QStringList found;
    for (auto *label : m_window->window->findChildren<QLabel *>(name))
        if (label->isVisible())
            found.append(label->text());
    return found;
}

QList<ReportRow *> HomeScreenFixture::shownRows()
{
    QList<ReportRow *> shown;
    for (auto *row : m_window->window->findChildren<ReportRow *>())
        if (row->isVisible())
            shown.append(row);
    return shown;
}

QStringList HomeScreenFixture::rowTexts(ReportRow::Cell cell)
{
    QStringList found;
    for (const ReportRow *row : shownRows())
        found.append(row->cellText(cell));
    return found;
}

void HomeScreenFixture::screenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("TARV_SCREENSHOT_DIR");
    // Without the folder, nothing is captured and the wait is skipped as well.
    if (folder.isEmpty())
        return;
    QTest::qWait(50);
    QVERIFY(m_window->window->grab().save(QDir(folder).filePath(name)));
}
