/*
 * Answers the registration steps of password accounts and their later password changes. handle()
 * has the API server open the request, sends it by its "step" to salt(), check() or
 * registration(), and seals the answer with the key the request yielded. For a new user check()
 * notes the proposed salt in m_pendingSalts and registration() then creates the account; a known
 * user fetches the salt, proves the password and registers a further device. check(),
 * registration() and changePassword() judge proofs against one attempt counter per account.
 */
#include "support/tovracore/TovraRegistrationTestServer.h"

#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreRegistrationInternal.h"
#include "support/tovracore/TovraApiTestServer.h"

namespace tovratest {

using namespace tvc;

namespace {

constexpr int kApiOk = 0;
constexpr int kApiNoUser = 2;
constexpr int kApiUserExists = 6;
// The catch-all: a request that does not open, an unknown step, unusable fields or a key chain
// that fails its checks.
constexpr int kApiRefused = 9;
constexpr int kApiWrongPassword = 13;
constexpr int kApiLocked = 14;

QJsonObject code(int api)
{
    return { { QStringLiteral("api"), api } };
}

// Lets unique_ptr free the chain on every early return. c is the deleter's own copy of the
// pointer, so its address can go to a destroy call that takes a pointer to a pointer.
struct ChainDeleter
{
    void operator()(tovra_identity_chain *c) const { tovra_identity_chain_destroy(&c); }
};

} // namespace

QByteArray TovraRegistrationTestServer::handle(
    const QString &jsonSecure, RegisteredDevice *device, bool *registered)
{
    *registered = false;
    QJsonObject request;
    QByteArray replyKey;
    // Without an opened request there is no key to seal with, so the bare number goes back as
    // text.
    if (!m_api.openRegistration(jsonSecure, &request, &replyKey))
        return QByteArray::number(kApiRefused);
    const QString step = request.value(QStringLiteral("step")).toString();
    QJsonObject reply = code(kApiRefused);
    if (step == QLatin1String("salt"))
        reply = salt(request);
    else if (step == QLatin1String("check"))
        reply = check(request);
    else if (step == QLatin1String("register"))
        reply = registration(request, device, registered);
    return TovraApiTestServer::sealRegistrationReply(replyKey, reply);
}

bool TovraRegistrationTestServer::hasAccount(const QString &userName) const
{
    return m_accounts.contains(normalisedName(userName));
}

// An unknown name is ignored; salt() hands the flag out.
void TovraRegistrationTestServer::setLegacy(const QString &userName, bool legacy)
{
    const auto it = m_accounts.find(normalisedName(userName));
    if (it != m_accounts.end())
        it->legacy = legacy;
}

void TovraRegistrationTestServer::reserveName(const QString &userName)
{
    m_reserved.insert(normalisedName(userName));
}

// An unknown name yields a default Account, and so the full kAttempts.
int TovraRegistrationTestServer::attemptsLeft(const QString &userName) const
{
    return m_accounts.value(normalisedName(userName)).attempts;
}

// Goes around judgeProof(), so it also answers for a locked account.
bool TovraRegistrationTestServer::matchesProof(
    const QString &userName, const QByteArray &proof) const
{
    const auto it = m_accounts.constFind(normalisedName(userName));
    return it != m_accounts.constEnd() && !proof.isEmpty()
        && tovraProofDigest(proof) == it->proofDigest;
}

// Leaves m_reserved alone: a name that is reserved as well is still refused to a new user.
void TovraRegistrationTestServer::removeAccount(const QString &userName)
{
    m_accounts.remove(normalisedName(userName));
}

// With kAttempts at 5, four wrong proofs in a row answer 13 and bring the counter to 1; the fifth
// brings it to 0 and answers 14. From then on the right proof is refused too, as the lock is
// tested first. A right proof before that sets the counter back to 5. A re-registration replaces a
// locked account with one that has a fresh counter.
int TovraRegistrationTestServer::judgeProof(Account &account, const QByteArray &proof)
{
    if (account.attempts <= 0)
        return kApiLocked;
    if (!proof.isEmpty() && tovraProofDigest(proof) == account.proofDigest) {
        account.attempts = kAttempts;
        return kApiOk;
    }
    --account.attempts;
    return account.attempts <= 0 ? kApiLocked : kApiWrongPassword;
}

QJsonObject TovraRegistrationTestServer::salt(const QJsonObject &request) const
{
    const auto it
        = m_accounts.constFind(normalisedName(request.value(QStringLiteral("user")).toString()));
    if (it == m_accounts.constEnd())
        return code(kApiNoUser);
    return { { QStringLiteral("api"), kApiOk }, { QStringLiteral("salt"), b64(it->salt) },
        { QStringLiteral("legacy"), it->legacy } };
}

QJsonObject TovraRegistrationTestServer::check(const QJsonObject &request)
{
    const QString name = normalisedName(request.value(QStringLiteral("user")).toString());
    const QByteArray proof = unb64(request.value(QStringLiteral("proof")));
    if (name.isEmpty())
        return code(kApiRefused);
    const auto it = m_accounts.find(name);
    if (request.value(QStringLiteral("new_user")).toBool()) {
        const QByteArray salt = unb64(request.value(QStringLiteral("salt")));
        const bool saltAndProof = salt.size() == kTovraProofSaltLength && !proof.isEmpty();
        // A re-registration with a new password: the name exists, as its client expects; the
        // registration step then names the transaction that allows it.
        if (it != m_accounts.end() && request.value(QStringLiteral("rekey")).toBool()
            && saltAndProof)
            m_pendingSalts.insert(name, salt);
        // A re-registration ends here too: its salt is now pending although the answer says that
        // the name exists.
        if (it != m_accounts.end() || m_reserved.contains(name))
            return code(kApiUserExists);
        if (!saltAndProof)
            return code(kApiRefused);
        // registration() compares its salt with this one; a repeated check replaces it.
        m_pendingSalts.insert(name, salt);
        return code(kApiOk);
    }
    if (it == m_accounts.end())
        return code(kApiNoUser);
    // Answered before judgeProof(), so it costs no attempt.
    if (request.value(QStringLiteral("rekey")).toBool())
        return code(kApiUserExists);
    // *it is the stored account, so the lowered counter stays and the reply shows what is left.
    const int verdict = judgeProof(*it, proof);
    if (verdict != kApiOk)
        return { { QStringLiteral("api"), verdict }, { QStringLiteral("attempts"), it->attempts } };
    return { { QStringLiteral("api"), kApiOk },
        { QStringLiteral("recovery"), b64(it->sealedRecovery) },
        { QStringLiteral("root_keys"), b64(it->sealedRootKeys) } };
}

// Checks the fields, then the key chain, then the account, and fills *device at the very end, so a
// refusal leaves it untouched.
QJsonObject TovraRegistrationTestServer::registration(
    const QJsonObject &request, RegisteredDevice *device, bool *registered)
{
    const QString name = normalisedName(request.value(QStringLiteral("user")).toString());
    const QByteArray proof = unb64(request.value(QStringLiteral("proof")));
    const QByteArray chainBytes = unb64(request.value(QStringLiteral("chain")));
    const QString appId = request.value(QStringLiteral("app_id")).toString();
    const QByteArray refreshKey = unb64(request.value(QStringLiteral("refresh_key")));
    const bool newUser = request.value(QStringLiteral("new_user")).toBool();
    const bool rekey = request.value(QStringLiteral("rekey")).toBool();
    const QString transactionId = request.value(QStringLiteral("transaction_id")).toString();
    // An existing user registers afresh only with a new password, under a transaction that
    // allows it (a forgotten password confirmed by mail).
    if (name.isEmpty() || refreshKey.size() != 32
        || (rekey
            && (!newUser || !m_accounts.contains(name) || !m_rekeyCheck
                || !m_rekeyCheck(name, transactionId))))
        return code(kApiRefused);
    Buffer chainB = toBuffer(chainBytes);
    std::unique_ptr<tovra_identity_chain, ChainDeleter> chain(
        chainB ? tovra_identity_chain_parse(&engine(), chainB.get()) : nullptr);
    // The node must be signed by a root named after the user, and the app id must be the node.
    if (!chain || tovra_identity_chain_validate(chain.get(), &engine()) != 1
        || hexOf(toBytes(chain->root->identifier)) != userHash(name)
        || hexOf(toBytes(chain->node->identifier)) != appId)
        return code(kApiRefused);
    // Becomes the account's key for a new user; for a known one it must equal the stored key.
    const QByteArray signingKey = toBytes(chain->root->signing_key->public_data);
    if (newUser) {
        // A re-registration has passed its own test above, so an existing or reserved name does
        // not stop it.
        if (!rekey && (m_accounts.contains(name) || m_reserved.contains(name)))
            return code(kApiUserExists);
        const QByteArray salt = unb64(request.value(QStringLiteral("salt")));
        Account account;
        account.salt = salt;
        account.proofDigest = tovraProofDigest(proof);
        account.sealedRecovery = unb64(request.value(QStringLiteral("recovery")));
        account.sealedRootKeys = unb64(request.value(QStringLiteral("root_keys")));
        account.signingKey = signingKey;
        // Refuses a salt that differs from the one check() noted. The pending salt is dropped
        // after these tests, so a refused registration can be tried again with it.
        if (salt != m_pendingSalts.value(name) || proof.isEmpty()
            || account.sealedRecovery.isEmpty() || account.sealedRootKeys.isEmpty())
            return code(kApiRefused);
        m_pendingSalts.remove(name);
        // A re-registration replaces the account: new password, new keys.
        m_accounts.insert(name, account);
    } else {
        const auto it = m_accounts.find(name);
        if (it == m_accounts.end())
            return code(kApiNoUser);
        const int verdict = judgeProof(*it, proof);
        if (verdict != kApiOk)
            return code(verdict);
        // The password alone is not enough: the device's chain must carry the signing key the
        // account was created with.
        if (signingKey != it->signingKey)
            return code(kApiRefused);
    }
    device->userName = name;
    device->appId = appId;
    device->chain = chainBytes;
    device->deviceId = unb64(request.value(QStringLiteral("devid")));
    device->nodeSignature = unb64(request.value(QStringLiteral("sig")));
    device->signingKey = signingKey;
    device->refreshKey = refreshKey;
    device->fallbackKey = unb64(request.value(QStringLiteral("fallback_key")));
    device->transactionId = transactionId;
    *registered = true;
    return code(kApiOk);
}

// A wrong old proof costs an attempt, as at sign-up of a further device. The new values are
// written once all of them hold, so a refusal leaves salt, digest and recovery as they were. The
// sealed root keys and the signing key are not touched.
int TovraRegistrationTestServer::changePassword(const QString &userName, const QJsonObject &request)
{
    const auto it = m_accounts.find(normalisedName(userName));
    if (it == m_accounts.end()
        || request.value(QStringLiteral("op")).toString() != QLatin1String("changePassword"))
        return kApiRefused;
    const int verdict = judgeProof(*it, unb64(request.value(QStringLiteral("old_proof"))));
    if (verdict != kApiOk)
        return verdict;
    const QByteArray salt = unb64(request.value(QStringLiteral("salt")));
    const QByteArray proof = unb64(request.value(QStringLiteral("proof")));
    const QByteArray recovery = unb64(request.value(QStringLiteral("recovery")));
    if (salt.size() != kTovraProofSaltLength || proof.isEmpty() || recovery.isEmpty())
        return kApiRefused;
    it->salt = salt;
    it->proofDigest = tovraProofDigest(proof);
    it->sealedRecovery = recovery;
    return kApiOk;
}

} // namespace tovratest
