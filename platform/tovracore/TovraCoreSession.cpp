// Product, statuses, sessions, the value family, database keys, key caches, server keys,
// pre-registration and word lists.

#include "crypto/tovra_kdf.h"
#include "platform/tovracore/TovraCoreInternal.h"

#include <QStringList>

#include <atomic>
#include <cstring>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <vector>

// Keeps signed-in device sessions behind opaque handles, together with the key handling around
// them. makeAccountDevice seals a new device's secrets under its local storage key and exports the
// storage keys under the password. Later, initSavedCtxDisk collects the stored secrets, and one of
// the two session init calls recovers the storage keys, by password or from cached bytes, and lets
// openSession rebuild and register the session. Other calls reach it through sessionFor, which
// looks the handle up under g_mutex and returns shared ownership; a null handle there means the
// active session. The word list must be loaded before phrases can be made.
struct TovraSessionCtx
{
    int unused = 0; // identity only; the session lives in the registry
};

// Holds the account as it was stored: the name, app id and both private keys stay ciphertext here
// until openSession deciphers them with the local storage key.
struct TovraSavedCtx
{
    tvc::AccountBytes account;
};

using namespace tvc;

namespace {

// Result of tvc::sealForDevice. Both halves are needed to open it again: they come back as the
// cipherFile and keyFile arguments of the cache readers.
struct Sealed
{
    QByteArray cipherData;
    QByteArray key;
};

std::mutex g_mutex; // guards everything below
// The map owns one reference to each session and callers of sessionFor hold more, so erasing an
// entry does not pull a session from under a running call.
std::map<const TovraSessionCtx *, std::shared_ptr<Session>> g_sessions;
// Either null or a key present in g_sessions; logoutActiveSession clears both under one lock to
// keep it so.
const TovraSessionCtx *g_active = nullptr;
std::vector<QByteArray> g_serverKeys; // public data of the registration keys
// Either empty or exactly 16384 words, since wordMongerInit stores a list after checking it whole.
QStringList g_words;
// Atomic, so the product type setter and getter use it without taking g_mutex.
std::atomic<int> g_productType { 0 };
// scrypt with N = 2^17, r = 8, p = 1: the derivation bootstrap files are sealed with.
constexpr uint32_t kBootstrapKdfId = 1;

// The destroy functions take the address of a pointer; the deleter's own parameter supplies one,
// as unique_ptr passes the key by value.
struct EcKeyDeleter
{
    void operator()(tovra_ec_key *k) const { tovra_ec_key_destroy(&k); }
};
using EcKeyPtr = std::unique_ptr<tovra_ec_key, EcKeyDeleter>;
struct StorageKeysDeleter
{
    void operator()(tovra_storage_keys *k) const { tovra_storage_keys_destroy(&k); }
};
using StorageKeysPtr = std::unique_ptr<tovra_storage_keys, StorageKeysDeleter>;

// A null result covers both a missing input and a blob that does not open under this password.
// Callers that need to tell damage from a wrong password must check the blob's form first, as
// tovraDataBaseKeyPasswordToDBKey does.
StorageKeysPtr openKeyBlob(const QByteArray &blob, const QString &password)
{
    Buffer b = toBuffer(blob);
    Buffer p = toBuffer(password.toUtf8());
    if (!b || !p)
        return StorageKeysPtr();
    return StorageKeysPtr(tovra_crypto_ctx_open_sealed_storage_keys(&engine(), b.get(), p.get()));
}

StorageKeysPtr parseStorageKeys(const QByteArray &bytes)
{
    Buffer b = toBuffer(bytes);
    return StorageKeysPtr(b ? tovra_storage_keys_parse(b.get()) : nullptr);
}

// This serialised form is what cipherWithKey and decipherWithKey take as their key, and what
// unlockSessionWithPassword compares.
QByteArray serialisedKey(const tovra_cipher_key *key)
{
    Buffer b(tovra_cipher_key_serialise(key));
    return toBytes(b.get());
}

// Rebuilds the device's context from the stored account and its storage keys.
TovraSessionCtx *openSession(const TovraSavedCtx *saved, const QString &sid,
    const QByteArray &deviceSettings, StorageKeysPtr keys, int *status)
{
    // Missing identity arguments are reported before missing keys: an empty sid gives VALIDATION
    // even when the storage keys are absent too.
    if (!saved || sid.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    if (deviceSettings.isEmpty() || !keys) {
        setStatus(status, TOVRA_STATUS_KEY_MISSING);
        return nullptr;
    }
    const AccountBytes &a = saved->account;
    // All four stored secrets are sealed under this one key. Storage keys of another account
    // therefore show up below as secrets that cannot be read, and end in CORRUPT_SESSION.
    const QByteArray local = serialisedKey(keys->local_storage);
    const QString userName = QString::fromUtf8(decipherWithKey(a.userName, local));
    const QString appId = QString::fromUtf8(decipherWithKey(a.appId, local));
    QByteArray nodeMember = decipherWithKey(a.ePrivateKey, local);
    // The node member packs the node's private key with the signature the root made over it at
    // creation; both are needed to rebuild the same chain.
    QByteArray nodeDer, registeredSignature;
    const bool nodeMemberRead = readNodeKeyMember(nodeMember, &nodeDer, &registeredSignature);
    nodeMember.fill('\0');
    QByteArray rootDer = decipherWithKey(a.userSigningKey, local);
    // Passed to the root identity below with a fixed length of 32, so userHash has to return 64
    // hex digits.
    const QByteArray rootIdentifier = QByteArray::fromHex(userHash(userName).toLatin1());
    const QByteArray nodeIdentifier = QByteArray::fromHex(appId.toLatin1());
    // These buffers must be built before the fills below, which overwrite the private keys in the
    // byte arrays with zeros.
    Buffer nodeB = toBuffer(nodeDer), rootB = toBuffer(rootDer), sidB = toBuffer(sid.toUtf8()),
           saltB = toBuffer(deviceSettings);
    nodeDer.fill('\0');
    rootDer.fill('\0');
    // The app id is the hex form of the node identifier, so 64 digits must give 32 bytes. An id
    // that failed to decipher gives 0 bytes and stops here.
    if (userName.isEmpty() || nodeIdentifier.size() != 32 || !nodeMemberRead || !nodeB || !rootB) {
        setStatus(status, TOVRA_STATUS_CORRUPT_SESSION);
        return nullptr;
    }
    EcKeyPtr rootKey(engine().ec_key_import(rootB.get(), 1));
    EcKeyPtr nodeKey(engine().ec_key_import(nodeB.get(), 1));
    // Derives the device from the stored salt and the sid, so both must be the ones
    // makeAccountDevice used; another sid would describe another device.
    tovra_device_info *info = tovra_device_info_derive(&engine(), saltB.get(), sidB.get());
    if (!rootKey || !nodeKey || !info) {
        tovra_device_info_destroy(&info);
        setStatus(status, TOVRA_STATUS_CORRUPT_SESSION);
        return nullptr;
    }
    // The identity takes over the key it is given. It gets a copy, because rootKey itself goes to
    // the session at the end.
    tovra_ec_key *rootCopy = tovra_ec_key_copy(rootKey.get());
    tovra_identity *root = rootCopy
        ? tovra_identity_create(TOVRA_IDENTITY_ROOT,
            tovra_byte_buffer_create(rootIdentifier.constData(), 32), rootCopy, nullptr)
        : nullptr;
    // Without an identity nobody has taken the copy over, so it is freed here.
    if (!root)
        tovra_ec_key_destroy(&rootCopy);
    tovra_identity *node = nullptr;
    if (root) {
        // The registered signature keeps the chain byte for byte what the server and the peers
        // hold; ECDSA signing afresh would change it at every open.
        Buffer sigB = toBuffer(registeredSignature);
        // With no stored signature the root signs the node key now. That needs the root's private
        // half, so this has to come before the private parts are dropped.
        tovra_ecdsa_result *sig = sigB ? tovra_ecdsa_result_parse_stored(sigB.get())
                                       : tovra_identity_sign(root, &engine(), nodeKey->public_data);
        // Ownership leaves the smart pointer before the call, since a created node identity owns
        // both the key and the signature. If creation fails, both are freed by hand just below.
        tovra_ec_key *nodeOwned = nodeKey.release();
        node = sig ? tovra_identity_create(TOVRA_IDENTITY_NODE,
                   tovra_byte_buffer_create(nodeIdentifier.constData(), 32), nodeOwned, sig)
                   : nullptr;
        if (!node) {
            tovra_ecdsa_result_destroy(&sig);
            tovra_ec_key_destroy(&nodeOwned);
        }
    }
    tovra_identity_chain *chain
        = (root && node) ? tovra_identity_chain_create(root, node) : nullptr;
    // The chain owns both identities once it exists; until then they are still this function's to
    // free.
    if (!chain) {
        tovra_identity_destroy(&root);
        tovra_identity_destroy(&node);
    }
    if (chain && tovra_identity_chain_validate(chain, &engine()) != 1) {
        // A stored signature that is not the root's over this node key: not this account's node.
        tovra_identity_chain_destroy(&chain);
        tovra_device_info_destroy(&info);
        setStatus(status, TOVRA_STATUS_CORRUPT_SESSION);
        return nullptr;
    }
    // The root's private key only signs the node key above: a session keeps its public half.
    tovra_ec_key_drop_private(rootKey.get());
    // The chain's root holds a separate copy of the signing key, so dropping the private half of
    // rootKey alone would leave one behind in the session.
    if (chain)
        tovra_ec_key_drop_private(chain->root->signing_key);
    // From here info, chain and rawKeys move together: a created context keeps all three, and on
    // failure all three are destroyed below. A null chain takes the same failure path.
    tovra_storage_keys *rawKeys = keys.release();
    tovra_crypto_ctx *crypto
        = chain ? tovra_crypto_ctx_create(&engine(), info, chain, rawKeys) : nullptr;
    if (!crypto) {
        tovra_identity_chain_destroy(&chain);
        tovra_device_info_destroy(&info);
        tovra_storage_keys_destroy(&rawKeys);
        setStatus(status, TOVRA_STATUS_CORRUPT_SESSION);
        return nullptr;
    }
    // The session is filled completely before it is put in the registry, so no other thread can
    // find it half built.
    auto session = std::make_shared<Session>();
    session->crypto = crypto;
    session->rootKey = rootKey.release();
    session->userName = normalisedName(userName);
    session->userHash = userHash(session->userName);
    session->appId = appId;
    session->appIdHash = hexOf(sha256(appId.toUtf8()));
    session->refreshKey = a.refreshKey;
    session->lastApid = a.lastApid;
    session->verifyInfo = a.verifyInfo;
    auto *handle = counted(new TovraSessionCtx);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The newest session becomes the active one. An earlier session stays registered and can
        // still be reached through its own handle.
        g_sessions[handle] = session;
        g_active = handle;
    }
    setStatus(status, TOVRA_STATUS_OK);
    return handle;
}

} // namespace

namespace tvc {

// Runs when the last shared reference goes, so no lock is taken. The two key caches own their
// entries; callers were given copies, which outlive this.
Session::~Session()
{
    decodes.clear();
    composes.clear();
    for (auto &entry : unlockKeys)
        tovra_ec_key_destroy(&entry.second);
    for (auto &entry : validChains)
        tovra_identity_chain_destroy(&entry.second);
    tovra_crypto_ctx_destroy(&crypto);
    tovra_ec_key_destroy(&rootKey);
}

// Imports a private key once and caches it by its DER bytes. The caller receives a copy to destroy
// itself, so a later flush of the cache cannot affect a key in use. Null means the bytes did not
// import, and nothing is cached then.
tovra_ec_key *Session::unlockKeyCopy(const QByteArray &der)
{
    constexpr size_t kMaxKeys = 64; // far more than a device keeps between rotations
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto it = unlockKeys.find(der);
    if (it == unlockKeys.end()) {
        Buffer derB = toBuffer(der);
        tovra_ec_key *key = derB ? engine().ec_key_import(derB.get(), 1) : nullptr;
        if (!key)
            return nullptr;
        // A full cache is emptied before the new key goes in, so the new entry survives: the 65th
        // distinct key leaves a map of one. Flushing costs repeated imports, not lost keys.
        if (unlockKeys.size() >= kMaxKeys) {
            for (auto &entry : unlockKeys)
                tovra_ec_key_destroy(&entry.second);
            unlockKeys.clear();
        }
        it = unlockKeys.emplace(der, key).first;
    }
    return tovra_ec_key_copy(it->second);
}

// Caches parsed and validated chains by their exact bytes, so a repeated chain skips the signature
// check. A single changed byte makes a different map key and a full validation. The caller owns
// the returned copy.
tovra_identity_chain *Session::validChainCopy(const QByteArray &bytes)
{
    constexpr size_t kMaxChains = 256; // devices of the people one hears from
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto it = validChains.find(bytes);
    if (it == validChains.end()) {
        // Only chains that validate are kept: a bad one is checked again each time it comes.
        Buffer b = toBuffer(bytes);
        tovra_identity_chain *chain = b ? tovra_identity_chain_parse(&engine(), b.get()) : nullptr;
        if (!chain || tovra_identity_chain_validate(chain, &engine()) != 1) {
            tovra_identity_chain_destroy(&chain);
            return nullptr;
        }
        // Same rule as for the unlock keys: with 256 chains held, the next new one empties the map
        // and becomes its sole entry.
        if (validChains.size() >= kMaxChains) {
            for (auto &entry : validChains)
                tovra_identity_chain_destroy(&entry.second);
            validChains.clear();
        }
        it = validChains.emplace(bytes, chain).first;
    }
    return tovra_identity_chain_copy(it->second);
}

QByteArray Session::localKey() const
{
    return serialisedKey(crypto->storage_keys->local_storage);
}
QByteArray Session::remoteKey() const
{
    return serialisedKey(crypto->storage_keys->remote_storage);
}
QByteArray Session::encryptLocal(const QByteArray &plain) const
{
    return cipherWithKey(plain, localKey());
}
// Callers read an empty result as a failed decryption, which is why sealLocalValue does not accept
// an empty value in the first place.
QByteArray Session::decryptLocal(const QByteArray &cipher) const
{
    return decipherWithKey(cipher, localKey());
}
// Still works after openSession has dropped the root's private half, since it reads the public
// data.
QByteArray Session::signingPublicKey() const
{
    return toBytes(rootKey->public_data);
}
QByteArray Session::deviceId() const
{
    return toBytes(crypto->device_info->message_protocol_id);
}
QByteArray Session::chainBytes() const
{
    Buffer b(tovra_identity_chain_serialise(crypto->chain));
    return toBytes(b.get());
}
QByteArray Session::nodeSignature() const
{
    Buffer b(tovra_ecdsa_result_serialise(crypto->chain->node->signature));
    return toBytes(b.get());
}

// Turns a handle into a session. The handle serves as a map key and is not dereferenced. On
// success status is left untouched, so each caller sets its own result; on failure it is
// NO_SESSION.
std::shared_ptr<Session> sessionFor(const TovraSessionCtx *ctx, int *status)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // With a null handle and no active session this looks up null, which is never registered, and
    // so falls into the NO_SESSION branch.
    const auto it = g_sessions.find(ctx ? ctx : g_active);
    if (it == g_sessions.end()) {
        setStatus(status, TOVRA_STATUS_NO_SESSION);
        return nullptr;
    }
    return it->second;
}

// Returns a copy made under the lock, so a caller can walk the list while tovraCryptoSetServerKeys
// replaces it.
std::vector<QByteArray> serverKeys()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_serverKeys;
}

std::shared_ptr<Session> activeSession()
{
    return sessionFor(nullptr, nullptr);
}

// Stores the server's key on the session. A key that is not 33 bytes long is refused and the
// previous one stays in place.
bool adoptServerSessionKey(const TovraSessionCtx *ctx, const QByteArray &key)
{
    auto s = sessionFor(ctx, nullptr);
    if (!s || key.size() != 33)
        return false;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    s->serverSessionKey = key;
    return true;
}

// Creates the stored form of a device. Empty rootKeysBytes makes a new account with new root keys;
// otherwise the new device joins the account those root keys belong to. On false, out may already
// be partly filled and must not be used.
bool makeAccountDevice(const QString &userName, const QString &password, const QString &sid,
    const QByteArray &rootKeysBytes, AccountBytes *out)
{
    const QString name = normalisedName(userName);
    const QByteArray rootIdentifier = QByteArray::fromHex(userHash(name).toLatin1());
    Buffer sidB = toBuffer(sid.toUtf8()), rootId = toBuffer(rootIdentifier),
           pw = toBuffer(password.toUtf8());
    if (name.isEmpty() || !sidB || !pw)
        return false;
    tovra_device_info *info = tovra_device_info_generate(&engine(), sidB.get());
    tovra_crypto_ctx_gen_result *gen = nullptr;
    if (info && rootKeysBytes.isEmpty()) {
        gen = tovra_crypto_ctx_generate(&engine(), info, rootId.get());
    } else if (info) {
        // Root keys that do not parse leave gen null, so the call fails and does not quietly fall
        // back to creating a new account.
        Buffer rk = toBuffer(rootKeysBytes);
        tovra_root_keys *keys = rk ? tovra_root_keys_parse(&engine(), rk.get()) : nullptr;
        if (keys)
            gen = tovra_crypto_ctx_generate_from_root_keys(&engine(), info, keys, rootId.get());
        tovra_root_keys_destroy(&keys);
    }
    bool ok = false;
    if (gen) {
        const tovra_crypto_ctx *ctx = gen->ctx;
        // This key seals the name, app id and private keys, and is itself carried in keyBlob under
        // the password. Opening therefore runs from password to blob, to local key, to the four
        // secrets.
        const QByteArray local = serialisedKey(ctx->storage_keys->local_storage);
        // openSession reverses this with fromHex and insists on 32 bytes, so the identifier must
        // be stored as plain hex.
        const QString appId = hexOf(toBytes(ctx->chain->node->identifier));
        out->appIdClear = appId;
        out->userName = cipherWithKey(name.toUtf8(), local);
        out->appId = cipherWithKey(appId.toUtf8(), local);
        // The signature is stored beside the private key so that openSession can present the same
        // chain again without signing afresh.
        Buffer nodeSig(tovra_ecdsa_result_serialise(ctx->chain->node->signature));
        QByteArray nodeMember = nodeKeyMember(
            toBytes(ctx->chain->node->signing_key->private_data), toBytes(nodeSig.get()));
        out->ePrivateKey = cipherWithKey(nodeMember, local);
        nodeMember.fill('\0');
        out->userSigningKey
            = cipherWithKey(toBytes(gen->root_keys->signing_key->private_data), local);
        out->refreshKey = randomBytes(32);
        // A new device starts its counter at zero; openSession later takes the stored value over
        // into the session.
        out->lastApid = 0;
        Buffer rk(tovra_root_keys_serialise(gen->root_keys));
        out->rootKeys = toBytes(rk.get());
        Buffer blob(tovra_crypto_ctx_export_sealed_storage_keys(ctx, pw.get()));
        out->keyBlob = toBytes(blob.get());
        out->deviceSettings = toBytes(info->salt);
        Buffer chain(tovra_identity_chain_serialise(ctx->chain));
        out->devicePublicChain = toBytes(chain.get());
        out->deviceId = toBytes(info->message_protocol_id);
        out->nodeSignature = toBytes(nodeSig.get());
        // A failed seal or export shows itself as an empty array, so success is decided from the
        // results and not from each call.
        ok = !out->userName.isEmpty() && !out->appId.isEmpty() && !out->ePrivateKey.isEmpty()
            && !out->userSigningKey.isEmpty() && !out->keyBlob.isEmpty()
            && !out->rootKeys.isEmpty();
    }
    // Reached on success and failure alike. Everything out needs was turned into byte arrays
    // beforehand, so nothing in it depends on gen or info.
    tovra_crypto_ctx_gen_result_destroy(&gen);
    tovra_device_info_destroy(&info);
    return ok;
}

} // namespace tvc

// Outside the extern "C" block: a helper there would get C linkage and a global symbol.
namespace {
// The value family: sealed with the local storage key; an empty value is refused.
CFDataRef sealLocalValue(TovraSessionCtx *ctx, const QByteArray &plain, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    // An empty plain text could not be told from a failed decryption when it is read back, since
    // the readers treat an empty result as an error.
    if (plain.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    const QByteArray cipher = s->encryptLocal(plain);
    setStatus(status, cipher.isEmpty() ? TOVRA_STATUS_INTERNAL : TOVRA_STATUS_OK);
    return newData(cipher);
}
} // namespace

extern "C" {

bool tovraIsError(int status)
{
    return status != TOVRA_STATUS_OK;
}

void tovraProductSetProductType(int productType)
{
    g_productType = productType;
}
int tovraProductGetProductType(void)
{
    return g_productType;
}

// ---- Value family ----

CFDataRef activeSessionEncryptBytes(TovraSessionCtx *ctx, CFDataRef data, int *status)
{
    return sealLocalValue(ctx, bytesOf(data), status);
}

// Opens what the matching encrypt call sealed. Missing, damaged or foreign data deciphers to
// nothing and is reported as DECRYPT.
CFDataRef activeSessionDecryptBytes(TovraSessionCtx *ctx, CFDataRef data, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QByteArray plain = s->decryptLocal(bytesOf(data));
    setStatus(status, plain.isEmpty() ? TOVRA_STATUS_DECRYPT : TOVRA_STATUS_OK);
    return newData(plain);
}

CFDataRef activeSessionEncryptString(TovraSessionCtx *ctx, CFStringRef text, int *status)
{
    return sealLocalValue(ctx, textOf(text).toUtf8(), status);
}

CFStringRef activeSessionDecryptString(TovraSessionCtx *ctx, CFDataRef data, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QByteArray plain = s->decryptLocal(bytesOf(data));
    setStatus(status, plain.isEmpty() ? TOVRA_STATUS_DECRYPT : TOVRA_STATUS_OK);
    return newString(QString::fromUtf8(plain));
}

CFDataRef activeSessionEncryptNumber(TovraSessionCtx *ctx, CFNumberRef number, int *status)
{
    // The session is looked up first, so a call with neither a session nor a number reports
    // NO_SESSION and not VALIDATION.
    if (!number) {
        if (sessionFor(ctx, status))
            setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    const quint64 value = quint64(numberOf(number));
    // Written as eight bytes, lowest first, whatever the machine's byte order: 258 becomes 02 01
    // followed by six zero bytes, and -1 becomes eight ff bytes.
    QByteArray plain(8, '\0');
    for (int i = 0; i < 8; ++i)
        plain[i] = char((value >> (8 * i)) & 0xff);
    return sealLocalValue(ctx, plain, status);
}

CFNumberRef activeSessionDecryptNumber(
    TovraSessionCtx *ctx, CFDataRef data, CFNumberRef defaultValue, int *status)
{
    // Read before the session lookup, because the default is also the answer when there is no
    // session. Callers must check status to tell a stored value from the default.
    const qint64 fallback = numberOf(defaultValue);
    auto s = sessionFor(ctx, status);
    if (!s)
        return newNumber32(qint32(fallback));
    const QByteArray plain = s->decryptLocal(bytesOf(data));
    // The same key also seals strings and raw bytes. The length check turns most of those away: a
    // sealed "abc" deciphers to 3 bytes and yields the default.
    if (plain.size() != 8) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return newNumber32(qint32(fallback));
    }
    quint64 value = 0;
    // Each byte is widened to an unsigned 64-bit value before the shift, so the upper bytes are
    // not shifted out of an int and high bits are not sign-extended.
    for (int i = 0; i < 8; ++i)
        value |= quint64(quint8(plain[i])) << (8 * i);
    setStatus(status, TOVRA_STATUS_OK);
    // The result is a 32-bit number although eight bytes are sealed, so values within the signed
    // 32-bit range come back unchanged.
    return newNumber32(qint32(qint64(value)));
}

CFDataRef decodeServerText(CFDataRef blob, CFDataRef serverHash)
{
    Q_UNUSED(serverHash)
    return newData(bytesOf(blob));
}

// The same password gives the same hex text each time, and the fixed prefix sets it apart from a
// bare SHA-256 of the password. An empty password gives null.
CFStringRef getServerHash(CFStringRef password)
{
    const QByteArray pw = textOf(password).toUtf8();
    if (pw.isEmpty())
        return nullptr;
    return newString(hexOf(sha256("tovra-server-hash:" + pw)));
}

// Opens a bootstrap file with its passphrase and returns the text as UTF-8. Null stands for a
// missing argument as well as for contents that do not open.
CFStringRef tovraCryptoDecryptConfiguration(CFStringRef passphrase, CFDataRef contents)
{
    Buffer p = toBuffer(textOf(passphrase).toUtf8());
    Buffer c = toBuffer(bytesOf(contents));
    if (!p || !c)
        return nullptr;
    // A bootstrap file is outside data: it may not pick a dearer derivation than it is made with.
    Buffer plain(
        tovra_open_with_passphrase_expecting(&engine(), c.get(), p.get(), kBootstrapKdfId));
    if (!plain)
        return nullptr;
    return newString(QString::fromUtf8(toBytes(plain.get())));
}

CFStringRef authHashCreate(CFStringRef password, CFStringRef salt, int *status)
{
    const QByteArray saltText = textOf(salt).toLatin1();
    Buffer pw = toBuffer(textOf(password).toUtf8());
    tovra_kdf kdf;
    // The salt must be exactly 22 characters. A wrong length, a missing password and an
    // unavailable derivation all give VALIDATION, before any costly work starts.
    if (saltText.size() != 22 || !pw || !tovra_kdf_descriptor(5, &kdf)) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // The salt characters themselves are used as the salt bytes; they are not decoded first.
    tovra_kdf_meta *meta = tovra_kdf_meta_create(
        kdf, tovra_byte_buffer_create(saltText.constData(), uint32_t(saltText.size())), nullptr);
    tovra_kdf_result *result = meta ? engine().kdf_with_params(meta, pw.get()) : nullptr;
    // The hash is copied into a string here, ahead of the two destroy calls that free the result
    // it comes from.
    const QString hash = result ? QString::fromLatin1(toBytes(result->hash)) : QString();
    tovra_kdf_result_destroy(&result);
    tovra_kdf_meta_destroy(&meta);
    setStatus(status, hash.isEmpty() ? TOVRA_STATUS_INTERNAL : TOVRA_STATUS_OK);
    return newString(hash);
}

// Replaces the whole list of registration keys. Entries that are empty, unreadable or on another
// curve are skipped, so the stored list can be shorter than the array.
void tovraCryptoSetServerKeys(CFArrayRef pemKeys)
{
    std::vector<QByteArray> keys;
    // Null or something that is not an array counts as zero keys, which clears the list.
    const CFIndex count
        = (pemKeys && CFGetTypeID(pemKeys) == CFArrayGetTypeID()) ? CFArrayGetCount(pemKeys) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto value = static_cast<CFStringRef>(CFArrayGetValueAtIndex(pemKeys, i));
        const QByteArray pem = textOf(value).toLatin1();
        if (pem.isEmpty())
            continue;
        // This kind of BIO reads straight from pem without copying it, so pem has to live until
        // BIO_free.
        BIO *bio = BIO_new_mem_buf(pem.constData(), pem.size());
        EVP_PKEY *key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(bio);
        if (!key)
            continue;
        char group[64] = {};
        size_t groupLength = 0;
        unsigned char point[256];
        size_t pointLength = 0;
        // Only P-521 keys are kept. An uncompressed point on that curve takes 1 + 2 × 66 = 133
        // bytes, which fits the buffer; with the curve byte in front the stored entry has 134.
        if (EVP_PKEY_get_group_name(key, group, sizeof group, &groupLength) == 1
            && std::strcmp(group, "secp521r1") == 0
            && EVP_PKEY_get_octet_string_param(
                   key, "encoded-pub-key", point, sizeof point, &pointLength)
                == 1) {
            keys.push_back(QByteArray(1, char(TOVRA_CURVE_P521))
                + QByteArray(reinterpret_cast<const char *>(point), int(pointLength)));
        }
        EVP_PKEY_free(key);
    }
    // The lock is taken after all parsing, so readers wait only for the assignment and see either
    // the old list or the new one.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_serverKeys = keys;
}

CFDataRef randomGCMKey(void)
{
    return newData(randomBytes(32));
}

CFStringRef tovraBase64Encode(CFDataRef data)
{
    return newString(b64(bytesOf(data)));
}

// ---- Database key and caches ----

// A blob that is no passphrase seal (derivation header, then a cipher result) is damaged data, not
// a wrong password; GCM cannot tell a flipped ciphertext byte from a wrong password.
static bool isPassphraseSeal(const QByteArray &blob)
{
    Buffer b = toBuffer(blob);
    if (!b)
        return false;
    // Checks form alone, with no password. There must be at least one byte after the header, which
    // also keeps the unsigned subtraction below from wrapping: 100 bytes with a 40-byte header
    // leave 60 for the cipher result.
    const uint32_t metaSize = tovra_kdf_meta_serialised_size(b.get());
    if (metaSize == 0 || b->length <= metaSize)
        return false;
    tovra_kdf_meta *meta = tovra_kdf_meta_parse(b.get());
    Buffer rest(tovra_byte_buffer_copy_section(b.get(), metaSize, b->length - metaSize));
    tovra_cipher_result *sealed = tovra_cipher_result_parse(rest.get());
    const bool ok = meta && sealed;
    tovra_cipher_result_destroy(&sealed);
    tovra_kdf_meta_destroy(&meta);
    return ok;
}

// Derives the database key without any session. The form of the blob is checked before the
// password is tried, so CORRUPT_SESSION and WRONG_PASSWORD stay distinct for the caller.
CFStringRef tovraDataBaseKeyPasswordToDBKey(CFStringRef password, CFDataRef keyBlob, int *status)
{
    const QByteArray blob = bytesOf(keyBlob);
    if (!isPassphraseSeal(blob)) {
        setStatus(status, TOVRA_STATUS_CORRUPT_SESSION);
        return nullptr;
    }
    StorageKeysPtr keys = openKeyBlob(blob, textOf(password));
    if (!keys) {
        setStatus(status, TOVRA_STATUS_WRONG_PASSWORD);
        return nullptr;
    }
    setStatus(status, TOVRA_STATUS_OK);
    return newString(databaseKeyText(keys.get()));
}

// The returned cache owns two data objects; the caller gives all of it back through
// freePasswordCache.
static TovraPasswordCache *newCache(const Sealed &sealed, int *status)
{
    if (sealed.cipherData.isEmpty()) {
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    auto *cache = counted(new TovraPasswordCache);
    cache->cipherData = newData(sealed.cipherData);
    cache->key = newData(sealed.key);
    setStatus(status, TOVRA_STATUS_OK);
    return cache;
}

static Sealed sealForThisDevice(const Session &s, const QByteArray &data)
{
    Sealed sealed;
    tvc::sealForDevice(data, s.crypto->device_info, &sealed.cipherData, &sealed.key);
    return sealed;
}

// Seals the storage keys to this device so a later start can do without the password:
// activeSessionGetCachedKeysWithCache recovers the bytes, which then go to
// initSessionWithStorageKeys or tovraDataBaseCachedKeysToDBKey.
TovraPasswordCache *activeSessionCreateCachedKeys(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    Buffer keys(tovra_storage_keys_serialise(s->crypto->storage_keys));
    return newCache(sealForThisDevice(*s, toBytes(keys.get())), status);
}

// Depends on the two files and the sid, not on ctx, so it can run before a session exists.
CFDataRef activeSessionGetCachedKeysWithCache(
    TovraSessionCtx *ctx, CFDataRef keyFile, CFDataRef cipherFile, CFStringRef sid, int *status)
{
    Q_UNUSED(ctx)
    const QByteArray keys = openForSid(bytesOf(cipherFile), bytesOf(keyFile), textOf(sid));
    // Parsing is a check here: bytes that open but are not storage keys, such as a password cache,
    // are reported as DECRYPT and not passed on.
    if (keys.isEmpty() || !parseStorageKeys(keys)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    setStatus(status, TOVRA_STATUS_OK);
    return newData(keys);
}

CFStringRef tovraDataBaseCachedKeysToDBKey(CFDataRef storageKeys, int *status)
{
    StorageKeysPtr keys = parseStorageKeys(bytesOf(storageKeys));
    const QString text = databaseKeyText(keys.get());
    setStatus(status, text.isEmpty() ? TOVRA_STATUS_KEY_MISSING : TOVRA_STATUS_OK);
    return newString(text);
}

// Same sealing as for the cached keys, but over a text supplied by the caller; an empty text is
// refused because its reader reports empty as failure.
TovraPasswordCache *activeSessionCreatePasswordCache(
    TovraSessionCtx *ctx, CFStringRef text, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QByteArray plain = textOf(text).toUtf8();
    if (plain.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    return newCache(sealForThisDevice(*s, plain), status);
}

CFStringRef activeSessionGetPasswordWithCache(
    TovraSessionCtx *ctx, CFDataRef keyFile, CFDataRef cipherFile, CFStringRef sid, int *status)
{
    Q_UNUSED(ctx)
    const QByteArray plain = openForSid(bytesOf(cipherFile), bytesOf(keyFile), textOf(sid));
    setStatus(status, plain.isEmpty() ? TOVRA_STATUS_DECRYPT : TOVRA_STATUS_OK);
    return newString(QString::fromUtf8(plain));
}

void freePasswordCache(TovraPasswordCache *cache)
{
    if (!cache)
        return;
    release(cache->cipherData);
    release(cache->key);
    freeCounted(cache);
}

// Checks a password against the active session and changes nothing in it. Opening the blob is not
// enough: its local key must equal the session's, so a blob of another account is WRONG_PASSWORD
// even with its own right password.
int unlockSessionWithPassword(CFStringRef password, CFDataRef keyBlob)
{
    auto s = activeSession();
    if (!s)
        return TOVRA_STATUS_NO_SESSION;
    StorageKeysPtr keys = openKeyBlob(bytesOf(keyBlob), textOf(password));
    if (!keys)
        return TOVRA_STATUS_WRONG_PASSWORD;
    return serialisedKey(keys->local_storage) == s->localKey() ? TOVRA_STATUS_OK
                                                               : TOVRA_STATUS_WRONG_PASSWORD;
}

// ---- Sessions ----

int initSavedCtxDisk(TovraSavedCtx **saved, CFDataRef userName, CFDataRef appID,
    CFDataRef refreshKey, CFDataRef ePrivateKey, CFDataRef userSigningKey, CFNumberRef lastAPID,
    CFDataRef verifyInfo, void *reserved)
{
    Q_UNUSED(reserved)
    if (!saved)
        return TOVRA_STATUS_VALIDATION;
    *saved = nullptr;
    auto *s = counted(new TovraSavedCtx);
    s->account.userName = bytesOf(userName);
    s->account.appId = bytesOf(appID);
    s->account.refreshKey = bytesOf(refreshKey);
    s->account.ePrivateKey = bytesOf(ePrivateKey);
    s->account.userSigningKey = bytesOf(userSigningKey);
    s->account.lastApid = numberOf(lastAPID);
    s->account.verifyInfo = bytesOf(verifyInfo);
    // These are the four secrets openSession must decipher. The refresh key and verify info may be
    // empty and are passed on as they are.
    if (s->account.userName.isEmpty() || s->account.appId.isEmpty()
        || s->account.ePrivateKey.isEmpty() || s->account.userSigningKey.isEmpty()) {
        freeCounted(s);
        return TOVRA_STATUS_VALIDATION;
    }
    *saved = s;
    return TOVRA_STATUS_OK;
}

// openSession takes what it needs from the saved context, so this may be called as soon as the
// session init has returned.
void freeSavedCtx(TovraSavedCtx *saved)
{
    freeCounted(saved);
}

TovraSessionCtx *initSessionWithSavedCtxGenNewContext(TovraSavedCtx *saved, CFNumberRef build,
    CFStringRef sid, CFDataRef deviceSettings, CFStringRef password, CFStringRef unused,
    CFDataRef keyBlob, int *status)
{
    Q_UNUSED(build)
    Q_UNUSED(unused)
    StorageKeysPtr keys = openKeyBlob(bytesOf(keyBlob), textOf(password));
    // Checked here so that a failed unlock is WRONG_PASSWORD; inside openSession the same null
    // keys would be reported as KEY_MISSING.
    if (!keys) {
        setStatus(status, TOVRA_STATUS_WRONG_PASSWORD);
        return nullptr;
    }
    return openSession(saved, textOf(sid), bytesOf(deviceSettings), std::move(keys), status);
}

// The way in without a password. The bytes are those activeSessionGetCachedKeysWithCache returns,
// and from there both paths share openSession.
TovraSessionCtx *initSessionWithStorageKeys(TovraSavedCtx *saved, CFNumberRef build,
    CFStringRef sid, CFDataRef deviceSettings, CFDataRef storageKeys, int *status)
{
    Q_UNUSED(build)
    StorageKeysPtr keys = parseStorageKeys(bytesOf(storageKeys));
    if (!keys) {
        setStatus(status, TOVRA_STATUS_KEY_MISSING);
        return nullptr;
    }
    return openSession(saved, textOf(sid), bytesOf(deviceSettings), std::move(keys), status);
}

void logoutActiveSession(TovraSessionCtx *ctx)
{
    // Null does not mean the active session here, unlike in sessionFor: it ends nothing.
    if (!ctx)
        return;
    // Declared outside the locked block so that, if this is the last reference, the session is
    // destroyed after g_mutex has been released.
    std::shared_ptr<Session> ending;
    bool wasActive = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_sessions.find(ctx);
        if (it == g_sessions.end())
            return;
        ending = it->second;
        g_sessions.erase(it);
        // No other session is promoted. If the active one ends, null handles give NO_SESSION until
        // another session is opened, even with others still registered.
        wasActive = g_active == ctx;
        if (wasActive)
            g_active = nullptr;
    }
    freeCounted(ctx);
    // The default verify info belongs to the account that was signed in.
    if (wasActive)
        forgetDefaultVerifyInfo();
    // The session dies when the last call still using it returns.
}

TovraContext *activeSessionGetActiveContext(TovraSessionCtx *ctx, int *status)
{
    if (!sessionFor(ctx, status))
        return nullptr;
    setStatus(status, TOVRA_STATUS_OK);
    if (ctx)
        return ctx;
    // sessionFor has already released g_mutex. The mutex is not recursive, so it cannot be held
    // across that call and is taken anew here.
    std::lock_guard<std::mutex> lock(g_mutex);
    return const_cast<TovraSessionCtx *>(g_active);
}

CFStringRef activeSessionGetAppID(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    setStatus(status, TOVRA_STATUS_OK);
    return newString(s->appId);
}

CFStringRef activeSessionGetUsername(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    setStatus(status, TOVRA_STATUS_OK);
    return newString(s->userName);
}

// The tovraContext getters take no status, so null is their sign that no session was found. A null
// context means the active session here too.
CFStringRef tovraContextGetAppID(TovraContext *ctx)
{
    auto s = sessionFor(ctx, nullptr);
    return s ? newString(s->appId) : nullptr;
}

CFStringRef tovraContextGetDevID(TovraContext *ctx)
{
    auto s = sessionFor(ctx, nullptr);
    return s ? newString(hexOf(s->deviceId())) : nullptr;
}

CFStringRef tovraContextGetUserNameHash(TovraContext *ctx)
{
    auto s = sessionFor(ctx, nullptr);
    return s ? newString(s->userHash) : nullptr;
}

CFDataRef tovraContextGetUserSigningKey(TovraContext *ctx)
{
    auto s = sessionFor(ctx, nullptr);
    return s ? newData(s->signingPublicKey()) : nullptr;
}

CFDataRef tovraContextGetUserSigningKeyHash(TovraContext *ctx)
{
    auto s = sessionFor(ctx, nullptr);
    return s ? newData(publicKeyHash(s->signingPublicKey())) : nullptr;
}

// ---- Pre-registration ----

void tovraPreRegistrationDataInit(TovraPreRegistrationRecord **holder)
{
    if (!holder)
        return;
    // Frees any record the holder already points to, so the pointer must be null or a live record
    // before this call, not uninitialised.
    tovraPreRegistrationDataFree(holder);
    *holder = counted(new TovraPreRegistrationRecord { nullptr });
}

void tovraPreRegistrationDataFree(TovraPreRegistrationRecord **holder)
{
    // Safe to repeat: the holder is set to null at the end, and a null holder or record returns at
    // once.
    if (!holder || !*holder)
        return;
    tovra_ec_key_destroy(&(*holder)->userSigningKey);
    freeCounted(*holder);
    *holder = nullptr;
}

void tovraPreRegistrationDataNewUserSigningKey(TovraPreRegistrationRecord **holder)
{
    // An existing key is kept, so calling again does not change the hash that
    // tovraPreRegistrationGetUserSigningKeyHash returns.
    if (!holder || !*holder || (*holder)->userSigningKey)
        return;
    (*holder)->userSigningKey = engine().ec_random_key(engine().default_curve);
}

CFDataRef tovraPreRegistrationGetUserSigningKeyHash(TovraPreRegistrationRecord *record)
{
    if (!record || !record->userSigningKey)
        return nullptr;
    return newData(publicKeyHash(toBytes(record->userSigningKey->public_data)));
}

// ---- Word lists ----

bool wordMongerInit(CFArrayRef lines)
{
    // 16384 is 2^14, one word for each value of the 14-bit index in wordMongerDataToWords. Both
    // ends need the same list in the same order.
    constexpr int kWords = 16384;
    QStringList words;
    const CFIndex count
        = (lines && CFGetTypeID(lines) == CFArrayGetTypeID()) ? CFArrayGetCount(lines) : 0;
    // Reading stops once the list is full, so any further lines are ignored, even empty ones.
    for (CFIndex i = 0; i < count && words.size() < kWords; ++i) {
        QString word = textOf(static_cast<CFStringRef>(CFArrayGetValueAtIndex(lines, i)));
        while (word.endsWith(QLatin1Char('\r')) || word.endsWith(QLatin1Char('\n')))
            word.chop(1);
        // A blank line rejects the whole list and does not get skipped, since skipping would shift
        // the index of each later word. The list already loaded stays in use.
        if (word.isEmpty())
            return false;
        words.append(word);
    }
    if (words.size() < kWords)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_words = words;
    return true;
}

CFArrayRef wordMongerDataToWords(CFDataRef data)
{
    constexpr int kPhraseWords = 9;
    const QByteArray bytes = bytesOf(data);
    QStringList words;
    {
        // Takes a copy under the lock, so a reload during the loop cannot mix words from two
        // lists.
        std::lock_guard<std::mutex> lock(g_mutex);
        words = g_words;
    }
    if (bytes.isEmpty() || words.isEmpty())
        return nullptr;
    // Word i is bits 14i to 14i+13 of the hash, read from its first byte's high bit: nine words
    // bind 126 of the 256 bits, and both ends of a verification make the same phrase.
    const QByteArray h = sha256(bytes);
    CFMutableArrayRef out
        = CFArrayCreateMutable(kCFAllocatorDefault, kPhraseWords, &kCFTypeArrayCallBacks);
    for (int i = 0; i < kPhraseWords; ++i) {
        int index = 0;
        // Bits are gathered highest first. A hash starting 80 05 has the bits 10000000 00000101:
        // the first 14 make 8193 for word 0, and the last two, 01, begin word 1. Fourteen bits
        // reach at most 16383, the last index of the list.
        for (int bit = 14 * i; bit < 14 * (i + 1); ++bit)
            index = (index << 1) | ((quint8(h.at(bit / 8)) >> (7 - bit % 8)) & 1);
        CFStringRef word = newString(words.at(index));
        CFArrayAppendValue(out, word);
        // The array retains what is appended, so the reference from newString has to be given up
        // here or each word would leak.
        release(word);
    }
    return out;
}

} // extern "C"
