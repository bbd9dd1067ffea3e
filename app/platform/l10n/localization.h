#pragma once

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QStringList>

// The station's translations: JSON files per locale, nested keys, "{}" placeholders.
class Localization final : public QObject
{
    Q_OBJECT
public:
    static Localization &instance();

    // Loads the remembered locale (or chooses one) and its translations.
    QCoro::Task<void> initialize();
    QString translate(const QString &key, const QStringList &arguments = {}) const;
    QLocale locale() const { return m_locale; }

signals:
    void localeChanged();

private:
    QLocale m_locale{QLocale::Japanese, QLocale::Japan};
};

// The translation of key in the current language, with "{}" replaced by the arguments in order.
QString translate(const QString &key, const QStringList &arguments = {});
