// Registration of password accounts and devices, the password change text and the migration text
// of accounts made under the older server API.
//
// The password never leaves the device: the server sees a scrypt proof under the account's salt,
// and the recovery key sealed with the password, which opens the account's root keys sealed for
// the account. A new device or a device whose password changed elsewhere restores its keys from
// those two; the storage keys follow from the root keys and the device information, so a blob
// sealed with a new password yields the same database key.

#include "crypto/tovra_kdf.h"
#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreRegistrationInternal.h"
#include "platform/tovracore/TovraCoreRequestsInternal.h"

#include <QJsonDocument>

using namespace tvc;

namespace {

// Names the request whose reply the handle is waiting for. The functions that process replies
// refuse to run when the pending step is not theirs.
enum class Step { None, Salt, Check, Register };

// Server codes the registration reads.
constexpr int kApiOk = 0;
// With this code a rekey may go on to the commit; without rekey it ends the check.
constexpr int kApiUserExists = 6;
// Both a sealed reply and a bare code can carry this; only a sealed one can add the attempts
// value.
constexpr int kApiWrongPassword = 13;
// Counts as a passed check, just like kApiOk, but is still returned so that the caller can tell
// the two apart.
constexpr int kApiOtherDevice = 15;
// Stands for a call made out of turn or a reply that gave no usable code.
constexpr int kLocalFailure = -2;
// Compared with QString::size(), so it counts UTF-16 units, not bytes of UTF-8.
constexpr int kMinimumPasswordLength = 4;

struct GenDeleter
{
    void operator()(tovra_crypto_ctx_gen_result *g) const
    {
        // The destroy functions want the address of a pointer. They get that of the by-value
        // parameter, as unique_ptr passes the pointer itself; the two deleters below work the same
        // way.
        tovra_crypto_ctx_gen_result_destroy(&g);
    }
};
using GenPtr = std::unique_ptr<tovra_crypto_ctx_gen_result, GenDeleter>;
struct InfoDeleter
{
    void operator()(tovra_device_info *i) const { tovra_device_info_destroy(&i); }
};
using InfoPtr = std::unique_ptr<tovra_device_info, InfoDeleter>;
struct CipherKeyDeleter
{
    void operator()(tovra_cipher_key *k) const { tovra_cipher_key_destroy(&k); }
};
using CipherKeyPtr = std::unique_ptr<tovra_cipher_key, CipherKeyDeleter>;

QByteArray serialisedKey(const tovra_cipher_key *key)
{
    Buffer b(tovra_cipher_key_serialise(key));
    return toBytes(b.get());
}

// Seals with the KDF of id 1, the one tovraPasswordProof uses as well, and the engine's default
// cipher. An empty result means failure, which the password change tests before it builds its
// request.
QByteArray sealWithPassword(const QByteArray &plain, const QString &password)
{
    tovra_kdf kdf;
    Buffer p = toBuffer(plain), pw = toBuffer(password.toUtf8());
    if (!p || !pw || !tovra_kdf_by_id(1, &kdf))
        return QByteArray();
    Buffer sealed(
        tovra_seal_with_passphrase(&engine(), kdf, engine().default_cipher, p.get(), pw.get()));
    return toBytes(sealed.get());
}

// Gives null when the blob does not open under this password. tovraCommitRegistration reports that
// as a wrong password, not as damaged data.
CipherKeyPtr openRecoveryKey(const QByteArray &sealed, const QString &password)
{
    Buffer s = toBuffer(sealed), pw = toBuffer(password.toUtf8());
    if (!s || !pw)
        return CipherKeyPtr();
    return CipherKeyPtr(tovra_crypto_ctx_open_sealed_recovery_key(&engine(), s.get(), pw.get()));
}

// A reply of at most four bytes is a bare decimal code (the server could not seal it).
bool bareCode(const QByteArray &reply, int *code)
{
    // The four bytes leave room for white space, which is trimmed: "15\r\n" gives 15. *code is
    // written only on success, so the caller's default survives otherwise.
    if (reply.isEmpty() || reply.size() > 4)
        return false;
    bool ok = false;
    const int value = reply.trimmed().toInt(&ok);
    if (ok)
        *code = value;
    return ok;
}

} // namespace

// State of one registration from init to close. The usual order is update with name and password,
// salt request and reply (for an existing account), check request and reply, commit, then the
// register reply. Each step leaves in these fields what the next one needs, and `checked` and
// `gen` guard the commit.
struct TovraRegistrationHandle
{
    // The signing key is a raw pointer and has to be destroyed by hand; gen frees itself through
    // its deleter after this body. Password and proof are overwritten before their memory is given
    // back.
    ~TovraRegistrationHandle()
    {
        tovra_ec_key_destroy(&signingKey);
        password.fill(QLatin1Char('\0'));
        proof.fill('\0');
    }

    QString sid;
    bool newUser = false;
    bool sync = false;
    bool rekey = false;
    bool optionB = false;
    // Salt from which a re-registering device derives its device information again; when empty,
    // new information is generated.
    QByteArray deviceSettings;
    QString transactionId;
    // Held in normalised form, so that comparisons, requests and the root identifier all use one
    // spelling.
    QString userName;
    QString password;
    QString platform;
    QString deviceName;
    tovra_ec_key *signingKey = nullptr; // the pre-registration key, owned copy

    QByteArray salt; // the account's proof salt
    bool legacy = false;
    // The "attempts" value from a wrong-password reply, or -1 when none is known.
    int failureDetail = -1;
    // Computed when the check request is built and sent again unchanged in the register request.
    QByteArray proof;
    QByteArray sealedRecovery; // recovery key sealed with the password (from the server or made)
    QByteArray sealedRootKeys; // root keys sealed with the recovery key
    // Set by an accepted check and cleared when the name or password changes; without it there is
    // no commit.
    bool checked = false;
    Step pending = Step::None;
    QString replyKey; // Base64; opens the reply to the request last built
    GenPtr gen; // after the commit
};

// Runs the KDF over the password with the salt given, so the same pair yields the same proof again
// and the server can compare it. Returns an empty array if the salt has the wrong length or the
// KDF fails.
QByteArray tovraPasswordProof(const QString &password, const QByteArray &salt)
{
    const QByteArray pw = password.toUtf8();
    Buffer p = toBuffer(pw);
    tovra_kdf kdf;
    if (!p || salt.size() != kTovraProofSaltLength || !tovra_kdf_by_id(1, &kdf))
        return QByteArray();
    tovra_kdf_meta *meta = tovra_kdf_meta_create(
        kdf, tovra_byte_buffer_create(salt.constData(), uint32_t(salt.size())), nullptr);
    tovra_kdf_result *result = meta ? engine().kdf_with_params(meta, p.get()) : nullptr;
    // The hash is taken out before the result that owns it is destroyed.
    const QByteArray proof = result ? toBytes(result->hash) : QByteArray();
    tovra_kdf_result_destroy(&result);
    tovra_kdf_meta_destroy(&meta);
    return proof;
}

QByteArray tovraProofDigest(const QByteArray &proof)
{
    // The prefix keeps this digest apart from a plain SHA-256 of the proof. An empty proof stays
    // empty, so a failed proof cannot turn into a digest that looks valid.
    return proof.isEmpty() ? QByteArray() : sha256("tovra-proof:" + proof);
}

namespace {

// Seals a request and records how its reply is to be read. Each sealed request replaces the reply
// key, so a late reply to an earlier one no longer opens.
TovraRegistrationJson *sealRegistration(
    TovraRegistrationHandle *h, const QJsonObject &request, Step step, int *status)
{
    CFStringRef text
        = newString(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    TovraRegistrationJson *json = tovraEncryptServerRegistration(text);
    release(text);
    // On failure the handle is left alone: the previous pending step and reply key still match
    // each other.
    if (!json) {
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    h->replyKey = textOf(json->key);
    h->pending = step;
    setStatus(status, TOVRA_STATUS_OK);
    return json;
}

// The reply to the request last built, opened; a bare code comes back in *code with ok false.
bool openRegistrationReply(
    const TovraRegistrationHandle *h, CFDataRef reply, QJsonObject *json, int *code)
{
    const QByteArray bytes = bytesOf(reply);
    *code = kLocalFailure;
    // This comes before decryption because a bare code is not sealed and could not be opened with
    // the reply key.
    if (bareCode(bytes, code))
        return false;
    CFStringRef key = newString(h->replyKey);
    CFStringRef plain = tovraDecryptServerRegistration(reply, key);
    release(key);
    const QJsonDocument doc = QJsonDocument::fromJson(textOf(plain).toUtf8());
    release(plain);
    // *code is still kLocalFailure here, so text that does not open reads as a local failure and
    // not as a server code.
    if (!doc.isObject() || !doc.object().value(QStringLiteral("api")).isDouble())
        return false;
    *json = doc.object();
    *code = json->value(QStringLiteral("api")).toInt(kLocalFailure);
    return true;
}

QByteArray rootIdentifierOf(const QString &name)
{
    // The hash is hex text, while the crypto calls take the raw bytes: two digits make one byte.
    return QByteArray::fromHex(userHash(name).toLatin1());
}

} // namespace

extern "C" {

// Returns a handle even when the device id is empty and *status reports a validation error, so the
// caller has to close it in that case too.
TovraRegistrationHandle *tovraInitEnterpriseRegistration(CFStringRef deviceId, bool newUser,
    CFDataRef deviceSettings, bool sync, bool rekey, bool optionB, CFStringRef userName,
    CFStringRef transactionId, CFStringRef passwordHash,
    TovraPreRegistrationRecord *preRegistration, int *status)
{
    Q_UNUSED(passwordHash) // the server sees proofs only
    auto *h = counted(new TovraRegistrationHandle);
    h->sid = textOf(deviceId);
    h->newUser = newUser;
    h->deviceSettings = bytesOf(deviceSettings);
    h->sync = sync;
    h->rekey = rekey;
    h->optionB = optionB;
    h->userName = normalisedName(textOf(userName));
    h->transactionId = textOf(transactionId);
    if (preRegistration && preRegistration->userSigningKey)
        h->signingKey = tovra_ec_key_copy(preRegistration->userSigningKey);
    setStatus(status, h->sid.isEmpty() ? TOVRA_STATUS_VALIDATION : TOVRA_STATUS_OK);
    return h;
}

// Takes over the user's input. Validation comes before the first assignment, so a refused call
// leaves the earlier name, password and check result in place.
int tovraUpdateRegistration(TovraRegistrationHandle *h, CFStringRef userName, CFStringRef password,
    CFStringRef platform, CFStringRef deviceName)
{
    if (!h)
        return TOVRA_STATUS_VALIDATION;
    const QString name = normalisedName(textOf(userName));
    const QString pw = textOf(password);
    if (name.isEmpty() || pw.size() < kMinimumPasswordLength)
        return TOVRA_STATUS_VALIDATION;
    if (name != h->userName || pw != h->password) {
        // Another name or password: whatever the server said of the old one no longer holds.
        h->checked = false;
        h->proof.clear();
        // The salt belongs to the account, not to the password: after a mistyped password only the
        // check is repeated, after a new name the salt step is needed again.
        if (name != h->userName)
            h->salt.clear();
    }
    h->userName = name;
    h->password = pw;
    h->platform = textOf(platform);
    h->deviceName = textOf(deviceName);
    return TOVRA_STATUS_OK;
}

// Needs the user name only, so it can be built before a password has been entered.
TovraRegistrationJson *tovraCheckRegistrationGetSaltString(TovraRegistrationHandle *h, int *status)
{
    if (!h || h->userName.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    return sealRegistration(h,
        { { QStringLiteral("step"), QStringLiteral("salt") },
            { QStringLiteral("user"), h->userName } },
        Step::Salt, status);
}

// Builds the check request in one of three ways: a new user sends a proof and the salt made for
// it, an existing user sends a proof under the server's salt, and a rekey without a salt sends no
// proof at all.
TovraRegistrationJson *tovraCheckRegistrationString(TovraRegistrationHandle *h, int *status)
{
    if (!h || h->userName.isEmpty() || h->password.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request { { QStringLiteral("step"), QStringLiteral("check") },
        { QStringLiteral("user"), h->userName }, { QStringLiteral("new_user"), h->newUser },
        { QStringLiteral("sync"), h->sync }, { QStringLiteral("rekey"), h->rekey } };
    // Made once and then kept, so a repeated check for the same name uses the same salt, which the
    // commit sends again with the proof.
    if (h->newUser && h->salt.isEmpty())
        h->salt = randomBytes(kTovraProofSaltLength);
    if (!h->salt.isEmpty()) {
        h->proof = tovraPasswordProof(h->password, h->salt);
        if (h->proof.isEmpty()) {
            setStatus(status, TOVRA_STATUS_INTERNAL);
            return nullptr;
        }
        request.insert(QStringLiteral("proof"), b64(h->proof));
        // The server already holds an existing account's salt; only a new one has to be told.
        if (h->newUser)
            request.insert(QStringLiteral("salt"), b64(h->salt));
    } else if (!h->rekey) {
        // An existing account is checked with its salt: the salt step comes first.
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    return sealRegistration(h, request, Step::Check, status);
}

// Stores the account's salt for the check that follows. On success the pending step is cleared, so
// the same reply cannot be processed twice; after a failure the step stays pending.
int tovraRegistrationCheckGetSaltProcessResult(TovraRegistrationHandle *h, CFDataRef reply)
{
    if (!h || h->pending != Step::Salt)
        return kLocalFailure;
    QJsonObject json;
    int code = kLocalFailure;
    if (!openRegistrationReply(h, reply, &json, &code) || code != kApiOk)
        return code;
    const QByteArray salt = unb64(json.value(QStringLiteral("salt")));
    // tovraPasswordProof takes only this length, so another one is refused here, where the cause
    // is still plain.
    if (salt.size() != kTovraProofSaltLength)
        return kLocalFailure;
    h->salt = salt;
    h->legacy = json.value(QStringLiteral("legacy")).toBool();
    h->pending = Step::None;
    return kApiOk;
}

// Serves both the check and the register reply, told apart by the pending step. Only a check
// changes the handle; for the register step the server's code is simply passed on.
int tovraRegistrationProcessResult(TovraRegistrationHandle *h, CFDataRef reply)
{
    if (!h || (h->pending != Step::Check && h->pending != Step::Register))
        return kLocalFailure;
    QJsonObject json;
    int code = kLocalFailure;
    const bool opened = openRegistrationReply(h, reply, &json, &code);
    if (h->pending == Step::Register)
        return code;
    // Tested before `opened`, because this code may also come bare; the detail is then -1, as
    // there is no JSON to read it from.
    if (code == kApiWrongPassword) {
        h->failureDetail = opened ? json.value(QStringLiteral("attempts")).toInt(-1) : -1;
        return code;
    }
    if (!opened)
        return code;
    h->failureDetail = -1;
    // The check passes here without any recovery material being read. If none was stored before,
    // the commit generates new keys instead of restoring the old ones.
    if (code == kApiUserExists && h->rekey) {
        h->checked = true;
        return code;
    }
    if (code != kApiOk && code != kApiOtherDevice)
        return code;
    if (!h->newUser) {
        // An existing account: the material this device restores its keys from.
        h->sealedRecovery = unb64(json.value(QStringLiteral("recovery")));
        h->sealedRootKeys = unb64(json.value(QStringLiteral("root_keys")));
        // Both blobs are needed: the recovery key opens the root keys. With one missing the handle
        // stays unchecked, so the commit cannot start.
        if (h->sealedRecovery.isEmpty() || h->sealedRootKeys.isEmpty())
            return kLocalFailure;
    }
    h->checked = true;
    return code;
}

// Makes or restores the account keys, fills the receipt the device will store and seals the
// register request. It needs a passed check and works once per handle, since a set gen blocks a
// second run. A failure leaves gen unset, so the commit can be tried again.
TovraRegReceipt *tovraCommitRegistration(TovraRegistrationHandle *h, int *status)
{
    if (!h || !h->checked || h->gen || h->password.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    const QByteArray rootIdentifier = rootIdentifierOf(h->userName);
    Buffer sidB = toBuffer(h->sid.toUtf8()), rootId = toBuffer(rootIdentifier),
           pw = toBuffer(h->password.toUtf8());
    // A new account or device gets new device information; a device that re-registers keeps its
    // own, so that its storage keys stay what they were.
    const bool freshDevice = h->newUser || h->sync || h->rekey || h->deviceSettings.isEmpty();
    InfoPtr info;
    if (freshDevice) {
        info.reset(tovra_device_info_generate(&engine(), sidB.get()));
    } else {
        Buffer saltB = toBuffer(h->deviceSettings);
        info.reset(tovra_device_info_derive(&engine(), saltB.get(), sidB.get()));
    }
    if (!info || !rootId || !pw) {
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    GenPtr gen;
    // A new account has no keys yet, and a rekey without recovery material has nothing to restore
    // from. In the other cases the account's existing root keys are recovered, so its identity
    // goes on.
    if (h->newUser || (h->rekey && h->sealedRecovery.isEmpty())) {
        gen.reset(h->signingKey ? tovra_crypto_ctx_generate_with_signing_key(
                      &engine(), info.get(), h->signingKey, rootId.get())
                                : tovra_crypto_ctx_generate(&engine(), info.get(), rootId.get()));
    } else {
        CipherKeyPtr recovery = openRecoveryKey(h->sealedRecovery, h->password);
        Buffer sealedRoot = toBuffer(h->sealedRootKeys);
        // The recovery key is the part sealed with the password, so a failure at this point is put
        // down to the password.
        if (!recovery || !sealedRoot) {
            setStatus(status, TOVRA_STATUS_WRONG_PASSWORD);
            return nullptr;
        }
        gen.reset(tovra_crypto_ctx_restore_from_recovery_key(
            &engine(), info.get(), sealedRoot.get(), recovery.get(), rootId.get()));
    }
    // Reached when the password was right but the root keys did not restore, or when generating
    // failed; hence a status other than wrong password.
    if (!gen) {
        setStatus(status, TOVRA_STATUS_CORRUPT_SESSION);
        return nullptr;
    }
    const tovra_crypto_ctx *ctx = gen->ctx;
    // The id 1 given here must agree with keyIdentifier and lastAPID in the receipt, which both
    // name this first key pair.
    tovra_ephemeral_keypair *pair = tovra_crypto_ctx_generate_ephemeral_keypair(ctx, 1);
    Buffer pairPublic(pair ? tovra_ephemeral_keypair_serialise(pair) : nullptr);
    const QByteArray pairPrivate = pair ? toBytes(pair->key->private_data) : QByteArray();
    // Both halves have been taken out above; the pair must not be read after this.
    tovra_ephemeral_keypair_destroy(&pair);

    // This storage key encrypts the name, app id, node key and root signing key in the receipt.
    // The later storage key export lets the caller obtain it again under a password.
    const QByteArray local = serialisedKey(ctx->storage_keys->local_storage);
    const QString appId = hexOf(toBytes(ctx->chain->node->identifier));
    Buffer nodeSig(tovra_ecdsa_result_serialise(ctx->chain->node->signature));
    QByteArray nodeMember = nodeKeyMember(
        toBytes(ctx->chain->node->signing_key->private_data), toBytes(nodeSig.get()));
    QByteArray rootPrivate = toBytes(gen->root_keys->signing_key->private_data);
    Buffer rootKeys(tovra_root_keys_serialise(gen->root_keys));
    Buffer chain(tovra_identity_chain_serialise(ctx->chain));
    // The same 32 bytes go into the receipt and into the request, so that device and server start
    // with one refresh key.
    const QByteArray refreshKey = randomBytes(32);

    // The braces set all fields to null, which lets freeTovraRegReceipt run on a receipt that is
    // only partly filled.
    auto *r = counted(new TovraRegReceipt {});
    r->userName = newData(cipherWithKey(h->userName.toUtf8(), local));
    r->appID = newData(cipherWithKey(appId.toUtf8(), local));
    r->ePrivateKey = newData(cipherWithKey(nodeMember, local));
    r->userSigningKey = newData(cipherWithKey(rootPrivate, local));
    // The plain key copies are overwritten once their encrypted forms are in the receipt.
    nodeMember.fill('\0');
    rootPrivate.fill('\0');
    r->refreshKey = newData(refreshKey);
    r->lastAPID = newNumber64(1);
    r->rootKeys = newData(toBytes(rootKeys.get()));
    r->keyIdentifier = 1;
    r->keyPrivate = newData(pairPrivate);
    r->keyPublic = newData(toBytes(pairPublic.get()));

    QJsonObject request { { QStringLiteral("step"), QStringLiteral("register") },
        { QStringLiteral("user"), h->userName }, { QStringLiteral("new_user"), h->newUser },
        { QStringLiteral("sync"), h->sync }, { QStringLiteral("rekey"), h->rekey },
        { QStringLiteral("app_id"), appId }, { QStringLiteral("chain"), b64(toBytes(chain.get())) },
        { QStringLiteral("devid"), b64(toBytes(info->message_protocol_id)) },
        { QStringLiteral("sig"), b64(toBytes(nodeSig.get())) },
        { QStringLiteral("refresh_key"), b64(refreshKey) },
        { QStringLiteral("fallback_key"), b64(toBytes(pairPublic.get())) },
        { QStringLiteral("platform"), h->platform },
        { QStringLiteral("device_name"), h->deviceName },
        { QStringLiteral("proof"), b64(h->proof) } };
    // Only a new account uploads these. The handle keeps them too, so material A is available
    // after the commit without another check.
    if (h->newUser) {
        Buffer sealedRecovery(tovra_crypto_ctx_export_sealed_recovery_key(gen.get(), pw.get()));
        Buffer sealedRoot(tovra_crypto_ctx_export_sealed_root_keys(gen.get()));
        h->sealedRecovery = toBytes(sealedRecovery.get());
        h->sealedRootKeys = toBytes(sealedRoot.get());
        request.insert(QStringLiteral("salt"), b64(h->salt));
        request.insert(QStringLiteral("recovery"), b64(h->sealedRecovery));
        request.insert(QStringLiteral("root_keys"), b64(h->sealedRootKeys));
    }
    if (!h->transactionId.isEmpty())
        request.insert(QStringLiteral("transaction_id"), h->transactionId);
    int sealStatus = TOVRA_STATUS_INTERNAL;
    // A receipt lacking one of these values could not restore the device later, so in that case no
    // request is sealed and the server never hears of the registration.
    TovraRegistrationJson *json = (r->userName && r->appID && r->ePrivateKey && r->userSigningKey
                                      && r->keyPrivate && r->keyPublic && r->rootKeys)
        ? sealRegistration(h, request, Step::Register, &sealStatus)
        : nullptr;
    if (!json) {
        freeTovraRegReceipt(r);
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    // The receipt takes its own references first; only then may the record that holds the strings
    // be destroyed.
    r->requestJsonSecure = static_cast<CFStringRef>(retained(json->jsonSecure));
    r->requestJsonId = static_cast<CFStringRef>(retained(json->jsonId));
    r->requestJson = static_cast<CFStringRef>(retained(json->json));
    tovraDestroyRegistrationJson(json);
    // Moved in last, after everything that can fail. The salt and storage key getters below take a
    // set gen as the sign of a finished commit.
    h->gen = std::move(gen);
    setStatus(status, TOVRA_STATUS_OK);
    return r;
}

// Releases what the receipt holds and then the receipt itself. A field added to the struct must be
// added to this list as well, or its object leaks.
void freeTovraRegReceipt(TovraRegReceipt *r)
{
    if (!r)
        return;
    for (CFTypeRef v : { CFTypeRef(r->requestJsonSecure), CFTypeRef(r->requestJsonId),
             CFTypeRef(r->requestJson), CFTypeRef(r->userName), CFTypeRef(r->appID),
             CFTypeRef(r->ePrivateKey), CFTypeRef(r->userSigningKey), CFTypeRef(r->refreshKey),
             CFTypeRef(r->lastAPID), CFTypeRef(r->verifyInfo), CFTypeRef(r->rootKeys),
             CFTypeRef(r->keyPrivate), CFTypeRef(r->keyPublic) })
        release(v);
    freeCounted(r);
}

// The salt of the committed device information; null before the commit. It is what a later
// registration needs as device settings to derive the same information.
CFDataRef tovraRegistrationGetDeviceSalt(TovraRegistrationHandle *h)
{
    return (h && h->gen) ? newData(toBytes(h->gen->ctx->device_info->salt)) : nullptr;
}

// Seals under the password held in the handle. A null handle is passed on, as the function called
// here does the check.
CFDataRef tovraRegistrationGetStorageKeys(TovraRegistrationHandle *h)
{
    CFStringRef pw = h ? newString(h->password) : nullptr;
    CFDataRef keys = tovraRegistrationGetStorageKeysWithPassword(h, pw);
    release(pw);
    return keys;
}

// Seals the committed storage keys under a password of the caller's choice. The keys themselves do
// not depend on it: sealing under two passwords gives two blobs with the same keys inside.
CFDataRef tovraRegistrationGetStorageKeysWithPassword(
    TovraRegistrationHandle *h, CFStringRef password)
{
    Buffer pw = toBuffer(textOf(password).toUtf8());
    if (!h || !h->gen || !pw)
        return nullptr;
    Buffer sealed(tovra_crypto_ctx_export_sealed_storage_keys(h->gen->ctx, pw.get()));
    return newData(toBytes(sealed.get()));
}

// Gives the sealed recovery key that activeSessionInitPasswordChangeString takes as materialA.
// That function opens it with the old password.
CFDataRef tovraRegistrationGetPasswordChangeMaterialA(TovraRegistrationHandle *h)
{
    return (h && h->checked) ? newData(h->sealedRecovery) : nullptr;
}

// Gives the proof of the current password, which the password change takes as materialB and sends
// as old_proof.
CFDataRef tovraRegistrationGetPasswordChangeMaterialB(TovraRegistrationHandle *h)
{
    return (h && h->checked) ? newData(h->proof) : nullptr;
}

// A null handle also gives -1, the same answer as an unknown count.
int tovraRegistrationGetFailureDetail(TovraRegistrationHandle *h)
{
    return h ? h->failureDetail : -1;
}

bool tovraRegistrationIsLegacyUser(TovraRegistrationHandle *h)
{
    return h && h->legacy;
}

void tovraCloseRegistration(TovraRegistrationHandle *h)
{
    freeCounted(h);
}

// Builds the request that moves an account to a new password. Only the wrapping of the recovery
// key changes; the key inside stays the same, so the root keys sealed with it need not be sealed
// again.
CFStringRef activeSessionInitPasswordChangeString(TovraSessionCtx *ctx, CFStringRef oldPassword,
    CFStringRef newPassword, CFDataRef materialA, CFDataRef materialB)
{
    auto s = sessionFor(ctx, nullptr);
    const QString newPw = textOf(newPassword);
    const QByteArray oldProof = bytesOf(materialB);
    if (!s || newPw.size() < kMinimumPasswordLength || oldProof.isEmpty())
        return nullptr;
    CipherKeyPtr recovery = openRecoveryKey(bytesOf(materialA), textOf(oldPassword));
    Buffer plain(recovery ? tovra_cipher_key_serialise(recovery.get()) : nullptr);
    const QByteArray resealed = sealWithPassword(toBytes(plain.get()), newPw);
    // The new proof gets its own new salt, and the two travel together because the server has to
    // hand that salt out in later salt steps.
    const QByteArray salt = randomBytes(kTovraProofSaltLength);
    const QByteArray proof = tovraPasswordProof(newPw, salt);
    if (resealed.isEmpty() || proof.isEmpty())
        return nullptr;
    // The old proof goes along as evidence that the sender knew the previous password.
    const QString text = sealRequest(*s,
        { { QStringLiteral("op"), QStringLiteral("changePassword") },
            { QStringLiteral("salt"), b64(salt) }, { QStringLiteral("proof"), b64(proof) },
            { QStringLiteral("recovery"), b64(resealed) },
            { QStringLiteral("old_proof"), b64(oldProof) } });
    return newString(text);
}

// Builds the request that gives a migrating account a new refresh key and proposes a session key.
// The text is sealed with the seed, not with the current session.
CFStringRef activeSessionGet117MigrationString(
    TovraSessionCtx *ctx, CFDataRef seed, CFDataRef newRefreshKey, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QByteArray seedBytes = bytesOf(seed);
    const QByteArray refresh = bytesOf(newRefreshKey);
    // The seed needs at least 16 bytes and the refresh key exactly 32, the length the commit
    // generates: a seed of 15 bytes is refused, one of 16 passes.
    if (seedBytes.size() < 16 || refresh.size() != 32) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // The server knows the account by its seed alone; the reply comes under the key proposed here.
    const QByteArray sessionKey = randomBytes(32);
    const QString text = tovraSealLogin(seedBytes, s->appId,
        { { QStringLiteral("op"), QStringLiteral("migrate") },
            { QStringLiteral("refresh_key"), b64(refresh) },
            { QStringLiteral("session_key"), b64(sessionKey) } });
    // The order matters: if sealing failed, the || stops before the session's key is replaced.
    // After success the key is in place before the text leaves, ready for the reply.
    if (text.isEmpty() || !adoptServerSessionKey(ctx, rawKeyToCipherKey(sessionKey))) {
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    setStatus(status, TOVRA_STATUS_OK);
    return newString(text);
}

} // extern "C"
