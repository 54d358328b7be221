#pragma once
// Test-only server half of the self-registration of a user in a company network: the numbered
// steps of "/provisionUser.php" (e-mail address and invitation code, or user name and
// registration token; e-mail confirmation; phone and SMS code; confirmation; identity video) and
// the forgotten-password road. Keeps what a server keeps; never linked into the program.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace tovratest {

class TovraSelfProvisioningTestServer
{
public:
    enum Code {
        Ok = 0,
        EmailExists = 6,
        InvalidResult = 9,
        InvalidEmailDomain = 29,
        WrongCode = 30,
    };

    // What the server knows of one registration.
    struct Transaction
    {
        int mode = 0; // 0 invitation, 1 registration token, 2 forgotten password
        QString email;
        QString userName;
        QString salt;
        bool emailConfirmed = false;
        QString cell;
        QString smsCode;
        bool cellConfirmed = false;
        bool confirmed = false; // step 5 passed
        bool used = false; // a registration closed it
        QByteArray video; // the blob of step 8, as it came
        QList<int> steps; // every step asked for, in order
    };

    // A request of this dialogue names its step; the other provisioning requests do not.
    static bool isStepRequest(const QJsonObject &opened);

    // An invitation code; cell is the phone number the invitation names (the reply's "cell").
    void addInviteCode(
        const QString &code, const QString &cell = QString(), bool canChangePassword = false);
    void addRegistrationToken(
        const QString &userName, const QString &token, bool canChangePassword = false);
    // The network's own token, as its bootstrap file hands it to every device: it opens no new
    // registration, but any user with an account already (the account check) begins with it on a
    // further device, whatever screen made the account.
    void setNetworkToken(const QString &token) { m_networkToken = token; }
    // An address that already has an account (refused for a new registration, needed for the
    // forgotten password).
    void addAccount(const QString &email) { m_accounts.insert(email.trimmed().toLower()); }
    // Whether the transaction is the forgotten-password road of that address, its mail link
    // followed: it allows the address one registration afresh with a new password.
    bool allowsPasswordReset(const QString &email, const QString &transactionId) const;
    // A registration closed the transaction: from now on the address has an account (refused to
    // a new registration, reachable by the forgotten password); a password reset is used up.
    void noteRegistered(const QString &userName, const QString &transactionId);
    // The user followed the link in the confirmation mail.
    void confirmEmail(const QString &email) { m_confirmed.insert(email.trimmed().toLower()); }

    // The steps an invitation's registration is led through after its begin, in turn: {2, 3, 4, 5,
    // 8} (the default) asks for the identity video; {2, 3, 4, 5} goes from the phone to the
    // password. The reply to the last one names no next step, so the password comes next.
    void setSteps(const QList<int> &steps) { m_steps = steps; }
    QList<int> steps() const { return m_steps; }
    // The user follows the link in the mail before the program first asks: every address is
    // confirmed at its first check.
    void setConfirmAtFirstCheck(bool confirm) { m_confirmAtFirstCheck = confirm; }
    // Told of every code texted (step 3): the number and the code, as the user's phone gets them.
    void setTextedHandler(std::function<void(const QString &cell, const QString &code)> handler)
    {
        m_texted = std::move(handler);
    }

    // Whether a user name has an account already: a registration token's user who begins again
    // on a further device is answered "exists", and that device registers with the password.
    void setAccountCheck(std::function<bool(const QString &userName)> check)
    {
        m_accountCheck = std::move(check);
    }

    // The next replies, in order, instead of the dialogue's own ({"api": code, "fields": {...}}).
    void queueReply(const QJsonObject &reply) { m_queued.append(reply); }
    int queuedReplies() const { return m_queued.size(); }

    // One step: the opened request ({"provision": {...}, "blob_hash"?}) and the "blob" part. The
    // reply {"api": code, "fields": {...}}.
    QJsonObject step(const QJsonObject &opened, const QByteArray &blob);

    // Null for an unknown id.
    const Transaction *transaction(const QString &id) const;
    QString transactionOf(const QString &email) const;
    // Every step number asked for, in order, across all registrations.
    QList<int> stepsSeen() const { return m_stepsSeen; }

private:
    struct Invite
    {
        QString cell;
        bool canChangePassword = false;
    };
    QJsonObject begin(int stepNumber, const QJsonObject &fields);
    QJsonObject advance(
        Transaction &t, int stepNumber, const QJsonObject &fields, const QByteArray &blob);
    QString newTransaction(const Transaction &t);
    // The reply fields naming the step after stepNumber in the step list (none after the last).
    QJsonObject nextAfter(int stepNumber, QJsonObject fields = {}) const;

    qint64 m_next = 880000001;
    QHash<QString, Transaction> m_transactions; // by id
    QHash<QString, Invite> m_invites; // by code
    QHash<QString, QString> m_tokens; // user name -> token
    QString m_networkToken;
    QSet<QString> m_tokenCanChange;
    QSet<QString> m_accounts;
    QSet<QString> m_confirmed;
    QList<QJsonObject> m_queued;
    QList<int> m_stepsSeen;
    QList<int> m_steps { 2, 3, 4, 5, 8 };
    bool m_confirmAtFirstCheck = false;
    std::function<void(const QString &, const QString &)> m_texted;
    std::function<bool(const QString &)> m_accountCheck;
};

} // namespace tovratest
