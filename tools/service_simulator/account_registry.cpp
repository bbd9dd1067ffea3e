#include "account_registry.h"

#include <QRandomGenerator>

#include <array>

void AccountRegistry::addAccount(const SimulatedAccount &account)
{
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
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray raw(reinterpret_cast<const char *>(words.data()), sizeof(words));
    const QString token = QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_tokens.insert(token);
    return token;
}

int AccountRegistry::revokeAll()
{
    const int count = int(m_tokens.size());
    m_tokens.clear();
    return count;
}
