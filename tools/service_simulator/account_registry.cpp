/*
 * Keeps the simulator's accounts in a list and its issued tokens in a set. Once keepTokensIn has
 * named a file, the set is mirrored to that file. Every token change, and loading itself, rewrites
 * the whole file with one token per line. Before keepTokensIn, saving does nothing, so tokens live
 * only in memory.
 */
#include "account_registry.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <array>

void AccountRegistry::addAccount(const SimulatedAccount &account)
{
    // Search is linear, and a replaced account keeps its place in the list.
    for (SimulatedAccount &known : m_accounts) {
        if (known.companyId == account.companyId && known.userId == account.userId) {
            known = account;
            return;
        }
    }
    m_accounts.append(account);
}

bool AccountRegistry::accepts(const QString &companyId, const QString &userId,
                              const QString &password) const
{
    for (const SimulatedAccount &account : m_accounts) {
        if (account.companyId == companyId && account.userId == userId &&
            account.password == password)
            return true;
    }
    return false;
}

QString AccountRegistry::issueToken()
{
    std::array<quint32, 8> words{};
    // Eight random 32-bit words are 32 bytes. Base64url without padding turns them into 43
    // characters.
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray raw(reinterpret_cast<const char *>(words.data()), sizeof(words));
    const QString token = QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_tokens.insert(token);
    saveTokens();
    return token;
}

bool AccountRegistry::revoke(const QString &token)
{
    // The file is rewritten even when the token was unknown and nothing was removed.
    const bool revoked = m_tokens.remove(token);
    saveTokens();
    return revoked;
}

int AccountRegistry::revokeAll()
{
    const int count = int(m_tokens.size());
    m_tokens.clear();
    saveTokens();
    return count;
}

bool AccountRegistry::keepTokensIn(const QString &path)
{
    // The path is set before reading, so the saveTokens call below writes to it. A missing file is
    // created empty, and loaded tokens join those already in memory. When the file exists but
    // cannot be opened, false is returned and the path stays set.
    m_tokenFile = path;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                m_tokens.insert(QString::fromLatin1(line.trimmed()));
    }
    saveTokens();
    return true;
}

void AccountRegistry::saveTokens() const
{
    if (m_tokenFile.isEmpty())
        return;
    QSaveFile file(m_tokenFile);
    // If the file cannot be opened, saving stops silently. QSaveFile replaces the target only on
    // commit, so a failed write leaves the earlier file as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    // Only the owning user may read or write the file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString &token : m_tokens)
        file.write(token.toLatin1() + '\n');
    file.commit();
}
