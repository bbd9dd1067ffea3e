#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

class ConfigFileNotFoundError final : public std::runtime_error
{
public:
    explicit ConfigFileNotFoundError(const QString &name)
        : std::runtime_error(
              QString(QStringLiteral("Configuration file not found: ") + name).toStdString())
    {}
};

class ConfigFileEmptyError final : public std::runtime_error
{
public:
    explicit ConfigFileEmptyError(const QString &name)
        : std::runtime_error(
              QString(QStringLiteral("Configuration file is empty: ") + name).toStdString())
    {}
};

// A value the station cannot work with; the message names the key.
class ConfigValueError final : public std::runtime_error
{
public:
    explicit ConfigValueError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class ConfigNotInitializedError final : public std::logic_error
{
public:
    ConfigNotInitializedError()
        : std::logic_error("The configuration was read before it was loaded")
    {}
};

// The packaged configuration: KEY=VALUE lines, loaded once at start-up and never changed. A value
// may be quoted ('single' literally, "double" with \n, \r, \t, \" and \\); a "#" after a quoted
// value, or anywhere in an unquoted one, starts a comment.
class DotEnv final
{
public:
    static DotEnv &instance();

    // Loads the packaged file (the resource ":/.env" unless another name was set).
    void load();
    void load(const QString &fileName);
    // Which file load() reads; tests point it elsewhere.
    void setPackagedFileName(const QString &fileName) { m_packagedFileName = fileName; }
    void loadFromText(const QString &text, const QString &name = QStringLiteral(".env"));
    bool isInitialized() const { return m_initialized; }
    // Tells one loaded configuration from another: it changes with every load and clear (a copy
    // keeps the one of its original), so what was parsed from the values can tell it is stale.
    quint64 revision() const { return m_revision; }
    // Forgets everything (tests load several configurations in one process).
    void clear();

    std::optional<QString> get(const QString &key) const;
    QString value(const QString &key, const QString &fallback = {}) const;

    static QHash<QString, QString> parse(const QString &text);

private:
    QHash<QString, QString> m_values;
    QString m_packagedFileName = QStringLiteral(":/.env");
    bool m_initialized = false;
    quint64 m_revision = 0;
};
