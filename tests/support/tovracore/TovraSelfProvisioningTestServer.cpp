/*
 * Takes a user through signing up alone, one numbered step at a time. step() checks the blob
 * digest, gives a queued answer if there is one, lets begin() open a transaction for steps 0, 1
 * and 6, and hands other steps to advance() with the transaction they name. The mode is 0 for an
 * address with an invitation code, 1 for a registration token and 2 for a forgotten password, and
 * later steps depend on it. For the password registration, allowsPasswordReset() tells whether a
 * transaction permits a new password, and noteRegistered() marks it used.
 */
#include "support/tovracore/TovraSelfProvisioningTestServer.h"

#include "platform/tovracore/TovraCoreInternal.h"

#include <QRandomGenerator>

namespace tovratest {

namespace {

const QStringList kFreeMailDomains = { QStringLiteral("gmail.com"), QStringLiteral("yahoo.com"),
    QStringLiteral("hotmail.com"), QStringLiteral("outlook.com") };

QJsonObject reply(int code, const QJsonObject &fields = {})
{
    return { { QStringLiteral("api"), code }, { QStringLiteral("fields"), fields } };
}

QString text(const QJsonObject &fields, const char *name)
{
    return fields.value(QLatin1String(name)).toString();
}

} // namespace

bool TovraSelfProvisioningTestServer::isStepRequest(const QJsonObject &opened)
{
    return opened.value(QStringLiteral("provision")).toObject().contains(QStringLiteral("step"));
}

void TovraSelfProvisioningTestServer::addInviteCode(
    const QString &code, const QString &cell, bool canChangePassword)
{
    m_invites.insert(code, Invite { cell, canChangePassword });
}

void TovraSelfProvisioningTestServer::addRegistrationToken(
    const QString &userName, const QString &token, bool canChangePassword)
{
    m_tokens.insert(userName.toLower(), token);
    if (canChangePassword)
        m_tokenCanChange.insert(userName.toLower());
}

const TovraSelfProvisioningTestServer::Transaction *TovraSelfProvisioningTestServer::transaction(
    const QString &id) const
{
    const auto it = m_transactions.constFind(id);
    return it == m_transactions.constEnd() ? nullptr : &it.value();
}

// Searches by address, so a step 0 transaction, which carries a user name instead, is not found by
// that name. Of several for one address the first in the container's order is returned.
QString TovraSelfProvisioningTestServer::transactionOf(const QString &email) const
{
    const QString wanted = email.trimmed().toLower();
    for (auto it = m_transactions.constBegin(); it != m_transactions.constEnd(); ++it) {
        if (it->email == wanted)
            return it.key();
    }
    return QString();
}

// Takes the same arguments as the check given to TovraRegistrationTestServer::setRekeyCheck(). It
// changes nothing: the transaction stays open until noteRegistered() marks it used, so a
// registration refused in between can be tried again.
bool TovraSelfProvisioningTestServer::allowsPasswordReset(
    const QString &email, const QString &transactionId) const
{
    const Transaction *t = transaction(transactionId);
    return t && t->mode == 2 && !t->used && t->emailConfirmed
        && t->email == email.trimmed().toLower();
}

void TovraSelfProvisioningTestServer::noteRegistered(
    const QString &userName, const QString &transactionId)
{
    const auto it = m_transactions.find(transactionId);
    const QString email = userName.trimmed().toLower();
    // Only the registration of the address the transaction confirmed.
    if (it == m_transactions.end() || it->email.isEmpty() || it->email != email || it->used)
        return;
    // Mode 0 needs the road up to step 5, mode 2 just the confirmed address. A step 0 transaction
    // has no address and was turned away above.
    if ((it->mode == 0 && it->confirmed) || (it->mode == 2 && it->emailConfirmed)) {
        it->used = true;
        addAccount(email);
    }
}

QString TovraSelfProvisioningTestServer::newTransaction(const Transaction &t)
{
    const QString id = QString::number(m_next++);
    m_transactions.insert(id, t);
    return id;
}

// Looks up what follows in m_steps; -1 asks for the first. With 2, 3, 4, 5 in the list, -1 gives
// 2, 3 gives 4, and 5 gives no next_step, being the last. A step not in the list gets none either:
// indexOf() returns -1 for it, and without the test on at it would be sent to the first step.
QJsonObject TovraSelfProvisioningTestServer::nextAfter(int stepNumber, QJsonObject fields) const
{
    const int at = stepNumber < 0 ? -1 : int(m_steps.indexOf(stepNumber));
    if ((stepNumber < 0 || at >= 0) && at + 1 < m_steps.size())
        fields.insert(QStringLiteral("next_step"), m_steps.at(at + 1));
    return fields;
}

QJsonObject TovraSelfProvisioningTestServer::step(const QJsonObject &opened, const QByteArray &blob)
{
    const QJsonValue hash = opened.value(QStringLiteral("blob_hash"));
    if ((!blob.isEmpty() || !hash.isUndefined())
        && hash.toString() != tvc::hexOf(tvc::sha256(blob)))
        return reply(InvalidResult);
    const QJsonObject fields = opened.value(QStringLiteral("provision")).toObject();
    const QJsonValue number = fields.value(QStringLiteral("step"));
    if (!number.isDouble())
        return reply(InvalidResult);
    const int stepNumber = number.toInt();
    // Noted before the answer is chosen, so refused and queued steps count as well.
    m_stepsSeen.append(stepNumber);
    QJsonObject answer;
    // A queued answer replaces the step's work: no transaction is opened or moved on.
    if (!m_queued.isEmpty()) {
        answer = m_queued.takeFirst();
    } else if (stepNumber == 0 || stepNumber == 1 || stepNumber == 6) {
        answer = begin(stepNumber, fields);
    } else {
        const auto it = m_transactions.find(text(fields, "transaction_id"));
        if (it == m_transactions.end())
            return reply(InvalidResult);
        it->steps.append(stepNumber);
        answer = advance(*it, stepNumber, fields, blob);
    }
    return answer;
}

QJsonObject TovraSelfProvisioningTestServer::begin(int stepNumber, const QJsonObject &fields)
{
    if (!fields.value(QStringLiteral("product")).isDouble())
        return reply(InvalidResult);
    Transaction t;
    t.steps.append(stepNumber);
    if (stepNumber == 0) {
        t.mode = 1;
        t.userName = text(fields, "username").toLower();
        if (t.userName.isEmpty())
            return reply(InvalidResult);
        const QString token = text(fields, "regtoken");
        const bool hasAccount = m_accountCheck && m_accountCheck(t.userName);
        // Without contains(), a user with no token would match a request with none, as both read
        // as empty.
        const bool ownToken = m_tokens.contains(t.userName) && m_tokens.value(t.userName) == token;
        const bool networkToken = !m_networkToken.isEmpty() && token == m_networkToken;
        // The network token opens no registration: with an account it leads to EmailExists below,
        // without one it is refused here. The user's own token goes on to Ok while there is no
        // account.
        if (!ownToken && !(networkToken && hasAccount))
            return reply(InvalidResult);
        if (hasAccount)
            return reply(EmailExists);
        t.salt = tvc::hexOf(tvc::randomBytes(16));
        const QString id = newTransaction(t);
        // No next step: the registration goes on with the password.
        return reply(Ok,
            { { QStringLiteral("transaction_id"), id }, { QStringLiteral("salt"), t.salt },
                { QStringLiteral("canChangePassword"),
                    m_tokenCanChange.contains(t.userName) ? 1 : 0 } });
    }
    t.email = text(fields, "email").trimmed().toLower();
    const int at = t.email.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == t.email.size() - 1)
        return reply(InvalidResult);
    // Handled ahead of the free-mail test, so a reset is not turned away for the address's domain.
    if (stepNumber == 6) {
        t.mode = 2;
        if (!m_accounts.contains(t.email))
            return reply(InvalidResult);
        // A reset waits for a link followed anew: the confirmation the registration had does
        // not open it.
        m_confirmed.remove(t.email);
        return reply(Ok,
            { { QStringLiteral("transaction_id"), newTransaction(t) },
                { QStringLiteral("next_step"), 7 } });
    }
    if (kFreeMailDomains.contains(t.email.mid(at + 1)))
        return reply(InvalidEmailDomain);
    if (m_accounts.contains(t.email))
        return reply(EmailExists);
    const auto invite = m_invites.constFind(text(fields, "icode"));
    if (invite == m_invites.constEnd())
        return reply(InvalidResult);
    // Reached after the refusals, so a failed step 1 leaves no transaction behind. The invitation
    // is not used up.
    QJsonObject out = nextAfter(-1,
        { { QStringLiteral("transaction_id"), newTransaction(t) },
            { QStringLiteral("canChangePassword"), invite->canChangePassword ? 1 : 0 } });
    if (!invite->cell.isEmpty())
        out.insert(QStringLiteral("cell"), invite->cell);
    return reply(Ok, out);
}

QJsonObject TovraSelfProvisioningTestServer::advance(
    Transaction &t, int stepNumber, const QJsonObject &fields, const QByteArray &blob)
{
    switch (stepNumber) {
    case 2:
    case 7: {
        if ((stepNumber == 2) != (t.mode == 0))
            return reply(InvalidResult);
        if (m_confirmAtFirstCheck)
            m_confirmed.insert(t.email);
        // Looked up anew at each call. While the address is unconfirmed the answer names the same
        // step again, so the client can keep asking.
        t.emailConfirmed = m_confirmed.contains(t.email);
        QJsonObject out { { QStringLiteral("email"), t.emailConfirmed ? 1 : 0 } };
        // Confirmed: on along the step list, or (forgotten password) to the new password.
        if (t.emailConfirmed && t.mode == 0)
            out = nextAfter(stepNumber, out);
        else if (!t.emailConfirmed)
            out.insert(QStringLiteral("next_step"), stepNumber);
        return reply(Ok, out);
    }
    case 3: {
        const QString cell = text(fields, "cell");
        if (t.mode != 0 || !t.emailConfirmed || cell.isEmpty())
            return reply(InvalidResult);
        t.cell = cell;
        // A new number or a repeat starts over: a fresh code, and an earlier confirmation of the
        // number is void until step 4.
        t.smsCode = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
        t.cellConfirmed = false;
        if (m_texted)
            m_texted(t.cell, t.smsCode);
        return reply(Ok, nextAfter(3));
    }
    case 4:
        // Needs no mode test, as a code comes from step 3, which made its own. The empty test
        // stops a request without cell_auth from matching before a code is sent or after it is
        // used.
        if (t.smsCode.isEmpty() || text(fields, "cell_auth") != t.smsCode)
            return reply(WrongCode);
        t.smsCode.clear(); // one use
        t.cellConfirmed = true;
        return reply(Ok, nextAfter(4));
    case 5:
        if (!t.cellConfirmed)
            return reply(InvalidResult);
        // This is what step 8 asks for, and noteRegistered() in mode 0.
        t.confirmed = true;
        return reply(Ok, nextAfter(5));
    case 8:
        if (!t.confirmed || blob.isEmpty())
            return reply(InvalidResult);
        t.video = blob;
        return reply(Ok); // no next step: the password comes next
    default:
        return reply(InvalidResult);
    }
}

} // namespace tovratest
