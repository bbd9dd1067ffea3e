#include "platform/config/dot_env.h"

#include <QFile>

namespace {

QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first) {
            value = value.mid(1, value.size() - 2);
            if (first == u'"')
                value.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\\""), QLatin1String("\""));
            return value;
        }
    }
    // An unquoted value ends where a comment begins.
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    if (comment >= 0)
        value.truncate(comment);
    return value.trimmed();
}

} // namespace

DotEnv &DotEnv::instance()
{
    static DotEnv env;
    return env;
}

QHash<QString, QString> DotEnv::parse(const QString &text)
{
    QHash<QString, QString> values;
    const auto lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        values.insert(key, unquote(line.mid(equals + 1)));
    }
    return values;
}

void DotEnv::load()
{
    load(m_packagedFileName);
}

void DotEnv::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        throw ConfigFileNotFoundError(fileName);
    loadFromText(QString::fromUtf8(file.readAll()), fileName);
}

void DotEnv::loadFromText(const QString &text, const QString &name)
{
    if (text.trimmed().isEmpty())
        throw ConfigFileEmptyError(name);
    m_values = parse(text);
    m_initialized = true;
}

void DotEnv::clear()
{
    m_values.clear();
    m_initialized = false;
}

std::optional<QString> DotEnv::get(const QString &key) const
{
    if (!m_initialized)
        throw ConfigNotInitializedError();
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

QString DotEnv::value(const QString &key, const QString &fallback) const
{
    return get(key).value_or(fallback);
}
