#include "core/platform/config/dot_env.h"

#include <QFile>

namespace {

// The escapes of a double-quoted value; any other backslash stays as it is.
std::optional<QChar> escaped(QChar next)
{
    switch (next.unicode()) {
    case u'n':
        return u'\n';
    case u'r':
        return u'\r';
    case u't':
        return u'\t';
    case u'"':
        return u'"';
    case u'\\':
        return u'\\';
    default:
        return std::nullopt;
    }
}

// The quoted value at the start of `text` (which begins with its quote), or none when the quote
// is not closed. Whatever follows the closing quote (a comment) is not part of the value.
std::optional<QString> quotedValue(const QString &text)
{
    const QChar quote = text.front();
    QString value;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == quote)
            return value;
        if (quote == u'"' && c == u'\\' && i + 1 < text.size()) {
            if (const auto replacement = escaped(text.at(i + 1))) {
                value += *replacement;
                ++i;
                continue;
            }
        }
        value += c;
    }
    return std::nullopt;
}

// A value as written after "=": quoted (single quotes take it literally, double quotes know
// \n, \r, \t, \" and \\), or unquoted up to the first "#", which starts a comment.
QString valueOf(const QString &written)
{
    const QString text = written.trimmed();
    if (!text.isEmpty() && (text.front() == u'"' || text.front() == u'\''))
        if (const auto value = quotedValue(text))
            return *value;
    const qsizetype comment = text.indexOf(u'#');
    return (comment >= 0 ? text.left(comment) : text).trimmed();
}

quint64 nextRevision()
{
    static quint64 last = 0;
    return ++last;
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
        values.insert(key, valueOf(line.mid(equals + 1)));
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
    m_revision = nextRevision();
}

void DotEnv::clear()
{
    m_values.clear();
    m_initialized = false;
    m_revision = nextRevision();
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
