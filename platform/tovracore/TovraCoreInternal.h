#pragma once
// Shared inner parts of the core library and its test-only server half: CF conversions, the key
// and format helpers over the crypto library, the session record and the request/reply envelope.

#include "crypto/tovra_crypto_ctx.h"
#include "crypto/tovra_packet.h"
#include "platform/tovracore/TovraCore.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace tvc {

// ---- CF conversions (inputs are borrowed; results are new references) ----
QByteArray bytesOf(CFDataRef data);
// Out-parameters of the C interface may be null.
inline void setStatus(int *status, int value)
{
    if (status)
        *status = value;
}
QString textOf(CFStringRef text);
qint64 numberOf(CFNumberRef number, qint64 fallback = 0);
CFDataRef newData(const QByteArray &bytes); // NULL for empty
CFStringRef newString(const QString &text); // NULL for empty
CFNumberRef newNumber32(qint32 value);
CFNumberRef newNumber64(qint64 value);
CFTypeRef retained(CFTypeRef value);
void release(CFTypeRef value);

// ---- Live records: every record handed out is counted when made and when freed, so the tests
// can prove each one is freed exactly once (TovraCoreTesting.h) ----
void recordMade();
void recordFreed();
template <typename T> T *counted(T *record)
{
    if (record)
        recordMade();
    return record;
}
template <typename T> void freeCounted(T *record)
{
    if (!record)
        return;
    recordFreed();
    delete record;
}

// ---- Crypto helpers (empty result on failure) ----
struct BufferDeleter
{
    void operator()(tovra_byte_buffer *buffer) const { tovra_byte_buffer_destroy_zero(&buffer); }
};
using Buffer = std::unique_ptr<tovra_byte_buffer, BufferDeleter>;
Buffer toBuffer(const QByteArray &bytes);
QByteArray toBytes(const tovra_byte_buffer *buffer);

const tovra_crypto_engine &engine();
QByteArray randomBytes(int count);
QByteArray sha256(const QByteArray &data);
QString hexOf(const QByteArray &bytes);
QByteArray hkdf256(const QByteArray &input, const QByteArray &info, int length);
// The user hash of a name: also its secure alias, its "uname" and the account's root identifier.
QString userHash(const QString &name);
QString normalisedName(const QString &name);
QByteArray serialisedRandomKey(); // cipher 0, 33 bytes
QByteArray cipherWithKey(
    const QByteArray &data, const QByteArray &serialisedKey, const QByteArray &aad = QByteArray());
QByteArray decipherWithKey(
    const QByteArray &data, const QByteArray &serialisedKey, const QByteArray &aad = QByteArray());
QByteArray rawKeyToCipherKey(const QByteArray &raw32);
// The key-cache seal of the crypto library (sealForDevice / openForDevice), the one format the
// sign-in code and this library both write and read.
bool sealForDevice(
    const QByteArray &data, const tovra_device_info *info, QByteArray *cipherData, QByteArray *key);
QByteArray openForSid(const QByteArray &cipherData, const QByteArray &key, const QString &sid);
QString databaseKeyText(const tovra_storage_keys *keys);
QByteArray publicKeyHash(const QByteArray &publicData);

// ---- Sessions ----
// One received message between open and close.
struct QStringHasher
{
    size_t operator()(const QString &text) const { return qHash(text); }
};

struct DecodeCtx
{
    ~DecodeCtx();
    QString msgId, vGroupId, type, senderUserId, senderAppId;
    qint64 timestamp = 0, usec = 0, readTimestamp = 0;
    QByteArray bodyKey;
    tovra_parsed_packet *parsed = nullptr; // owned
    TovraContextDecode *decoded = nullptr; // owned, made by the unlock
};

// One outgoing message between begin and its (never explicit) end.
struct ComposeCtx
{
    ~ComposeCtx();
    QString type, vGroupId;
    qint64 ttl = 0, bor = 0;
    QByteArray body;
    std::vector<tovra_node *> nodes; // owned
    struct Recipient
    {
        QString userId, userIdHash, appIdHash;
        QByteArray signingKey;
        quint64 keyId = 0;
    };
    std::vector<Recipient> recipients;
    QString tempId;
    qint64 timestamp = 0;
    QByteArray payloadKey; // serialised, fixed by the outbox
    QByteArray packet;
};

// One user validation between its begin and the reply that answers it.
struct ValidationCtx
{
    bool search = false;
    QStringList userIds; // update: the users asked for, normalised, in order
    std::map<QString, QByteArray> expectedKeys; // update: signing key expected per user id
    bool flags[3] = { false, false, false };
    QString userName; // search
    qint64 searchMode = 0;
    QString nonce; // echoed by the answer: a reply to another request is refused
};

struct Session
{
    ~Session();
    // Guards the mutable members (key id counter, server key, decode and compose contexts).
    mutable std::recursive_mutex mutex;
    tovra_crypto_ctx *crypto = nullptr; // owned
    tovra_ec_key *rootKey = nullptr; // owned, public part only
    QString userName; // clear, lower-cased
    QString userHash;
    QString appId; // hex of the node identifier
    QString appIdHash;
    QByteArray refreshKey;
    qint64 lastApid = 0;
    QByteArray verifyInfo;
    QByteArray serverSessionKey; // adopted at sign-in
    // Hashed: it holds every received message of the session that is still open.
    std::unordered_map<QString, std::unique_ptr<DecodeCtx>, QStringHasher> decodes;
    std::map<QString, std::unique_ptr<ComposeCtx>> composes;
    quint64 nextComposeHandle = 1;
    std::map<QString, std::unique_ptr<ValidationCtx>> validations; // by handle
    // Users whose key differed from the expected one in their last validation with an expected key.
    std::set<QString> autoVerifyFailed;
    // This device's private keys as imported for unlocking, by their DER form: the import with its
    // key-pair check costs as much as the key agreement, and a few keys unlock every message.
    std::map<QByteArray, tovra_ec_key *> unlockKeys; // owned
    // Device chains whose node signature checked out, parsed, by their exact bytes: every message
    // of a device carries the same chain, and checking it is a signature verification.
    std::map<QByteArray, tovra_identity_chain *> validChains; // owned

    // A copy of the imported key of der for the caller to own; null when der is no valid key.
    tovra_ec_key *unlockKeyCopy(const QByteArray &der);
    // A copy of the chain of bytes for the caller to own; null when bytes is no chain or its node
    // is not signed by its root. Says nothing about whose chain it is.
    tovra_identity_chain *validChainCopy(const QByteArray &bytes);
    QByteArray localKey() const; // serialised
    QByteArray remoteKey() const; // serialised
    QByteArray encryptLocal(const QByteArray &plain) const;
    QByteArray decryptLocal(const QByteArray &cipher) const;
    QByteArray signingPublicKey() const;
    QByteArray deviceId() const;
    QByteArray chainBytes() const;
    QByteArray nodeSignature() const;
};

// The live session of a handle (NULL: the process-wide active one); null and -6 when none.
std::shared_ptr<Session> sessionFor(const TovraSessionCtx *ctx, int *status);
// The process-wide active session or null.
std::shared_ptr<Session> activeSession();
// For the server half's sign-in stand-in: the server session key both sides use.
bool adoptServerSessionKey(const TovraSessionCtx *ctx, const QByteArray &key);

// Drops the process-wide default verify info (the active session ended).
void forgetDefaultVerifyInfo();

// The registration keys kept by tovraCryptoSetServerKeys (curve byte + point each).
std::vector<QByteArray> serverKeys();

// ---- Users ----
TovraUserStorage *userFromId(Session &s, void *owner, const QString &userId, const QString &name);
QString userIdOf(Session &s, const TovraUserStorage *user);

// ---- Accounts (shared with the server half) ----
// The plain ePrivateKey member: the node's private key with the signature the node was registered
// with, so that every session rebuilds the registered chain. A bare private key (the form the
// single sign-on road stores) is read too, with an empty signature: its chain is signed at open.
QByteArray nodeKeyMember(const QByteArray &privateKey, const QByteArray &signature);
bool readNodeKeyMember(const QByteArray &member, QByteArray *privateKey, QByteArray *signature);

struct AccountBytes
{
    QByteArray userName, appId, ePrivateKey, userSigningKey; // sealed with the local storage key
    QByteArray refreshKey;
    qint64 lastApid = 0;
    QByteArray verifyInfo;
    QByteArray rootKeys; // serialised root keys (kept by the server half for new devices)
    QByteArray keyBlob; // storage keys sealed with the password
    QByteArray deviceSettings; // "ds.tvr": the 64-byte device salt
    QByteArray devicePublicChain;
    QByteArray deviceId;
    QByteArray nodeSignature;
    QString appIdClear;
};
// A new account (rootKeysBytes empty) or a new device of an existing one, for the device of sid.
bool makeAccountDevice(const QString &userName, const QString &password, const QString &sid,
    const QByteArray &rootKeysBytes, AccountBytes *out);

// ---- Request and reply envelopes under the server session key ----
QString sealRequest(const Session &session, const QJsonObject &request);
// The sealed text as a new string with status 1; NULL and -6 without a server session key.
CFStringRef sealedRequestString(const Session &session, const QJsonObject &request, int *status);
bool openRequest(const QByteArray &sessionKey, const QString &appId, const QString &jsonSecure,
    QJsonObject *request);
QByteArray sealReply(const QByteArray &sessionKey, const QString &appId, const QJsonObject &reply);
bool openReply(const Session &session, const QByteArray &reply, QJsonObject *json);
// The session of ctx with its reply opened into json; null with *status set when either fails.
std::shared_ptr<Session> openSessionReply(
    const TovraSessionCtx *ctx, CFDataRef reply, int *status, QJsonObject *json);
QString b64(const QByteArray &bytes);
QByteArray unb64(const QJsonValue &value);
// A number from a server reply as a 64-bit integer, its fraction dropped; fallback when the value
// is absent or null. False for a number outside [-2^63, 2^63) (converting one is undefined) and
// for a value of another type: the reply is malformed.
bool jsonInt64(const QJsonValue &value, qint64 *out, qint64 fallback = 0);

} // namespace tvc
