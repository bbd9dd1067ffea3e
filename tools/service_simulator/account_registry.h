#pragma once

// The accounts the simulated service accepts and the bearer tokens it has issued.

#include <QList>
#include <QSet>
#include <QString>

struct SimulatedAccount
{
    QString companyId; // the form field "trazely_id"
    QString userId;
    QString password;
};

class AccountRegistry final
{
public:
    // An account with the same company and user ids replaces the earlier one.
    void addAccount(const SimulatedAccount &account);
    QList<SimulatedAccount> accounts() const { return m_accounts; }
    bool accepts(const QString &companyId, const QString &userId, const QString &password) const;

    // A fresh random token on every call.
    QString issueToken();
    bool isValid(const QString &token) const { return m_tokens.contains(token); }
    bool revoke(const QString &token);
    int revokeAll();
    int activeTokenCount() const { return int(m_tokens.size()); }
    // From now on the tokens are kept in this file (its user's only), and those it holds from an
    // earlier run are accepted. False when the file cannot be read.
    bool keepTokensIn(const QString &path);

private:
    void saveTokens() const;

    QList<SimulatedAccount> m_accounts;
    QSet<QString> m_tokens;
    QString m_tokenFile;
};
