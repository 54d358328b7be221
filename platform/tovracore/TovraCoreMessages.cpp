// Message key pairs, inbox metadata, decode contexts and message composition.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using namespace tvc;

namespace {

// The library's destroy functions take the address of a pointer. The address given here is that of
// the deleter's own parameter, which is enough because the unique_ptr drops its pointer itself.
struct ChainDeleter
{
    void operator()(tovra_identity_chain *c) const { tovra_identity_chain_destroy(&c); }
};
using ChainPtr = std::unique_ptr<tovra_identity_chain, ChainDeleter>;
struct KeypairDeleter
{
    void operator()(tovra_ephemeral_keypair *k) const { tovra_ephemeral_keypair_destroy(&k); }
};
using KeypairPtr = std::unique_ptr<tovra_ephemeral_keypair, KeypairDeleter>;

// The user's signing key as the chain states it. The chain and its root must not be null.
QByteArray rootPublic(const tovra_identity_chain *chain)
{
    return toBytes(chain->root->signing_key->public_data);
}

// The chain of a device of a user, when the device is genuine: its chain validates, leads to the
// user's signing key and carries the root identifier of the user's id, and its app id hash is its
// node's. Null otherwise.
ChainPtr genuineDeviceChain(Session &s, const QByteArray &chainBytes, const QByteArray &signingKey,
    const QString &userIdHash, const QString &appIdHash)
{
    if (signingKey.isEmpty())
        return nullptr;
    // The copy proves just that the node is signed by the root it came with. Comparing that root
    // with the expected signing key is what ties the chain to the user.
    ChainPtr chain(s.validChainCopy(chainBytes));
    if (!chain || rootPublic(chain.get()) != signingKey)
        return nullptr;
    if (!userIdHash.isEmpty() && hexOf(toBytes(chain->root->identifier)) != userIdHash)
        return nullptr;
    // The app id is the hex text of the node identifier, and the hash is taken over that text, not
    // over the raw bytes: a two-byte identifier is hashed as four characters.
    const QString nodeAppId = hexOf(toBytes(chain->node->identifier));
    if (!appIdHash.isEmpty() && hexOf(sha256(nodeAppId.toUtf8())) != appIdHash)
        return nullptr;
    return chain;
}

// Hands out a record with every field at its empty value. The makers fill different fields (the
// check results set no bodyKey, initTovraInboxMetaStorage sets no sender), and
// freeInboxMetaStorage reads them all.
TovraInboxMetaStorage *newMeta()
{
    auto *meta = counted(new TovraInboxMetaStorage);
    *meta = TovraInboxMetaStorage {};
    return meta;
}

// Releases the three references the record holds, then the record. DecodeCtx calls it when
// destroyed, so callers of the unlock must not free the result themselves.
void freeContextDecode(TovraContextDecode *decoded)
{
    if (!decoded)
        return;
    release(decoded->messageKey);
    release(decoded->payload.vGroupID);
    release(decoded->payload.body);
    freeCounted(decoded);
}

TovraContextDecode *newContextDecode(const QByteArray &messageKey, const tovra_payload *payload)
{
    const QByteArray tag = toBytes(payload->metadata.channel_tag);
    const QByteArray body = toBytes(payload->body);
    // Checked before anything is allocated, so a null result leaves nothing to release. A payload
    // without a channel tag or body counts as not decoded.
    if (tag.isEmpty() || body.isEmpty() || messageKey.isEmpty())
        return nullptr;
    auto *decoded = counted(new TovraContextDecode);
    decoded->messageKey = newData(messageKey);
    decoded->payload.type = payload->metadata.content_type;
    decoded->payload.ttl = qint64(payload->metadata.ttl);
    decoded->payload.bor = qint64(payload->metadata.bor);
    decoded->payload.vGroupID = newString(QString::fromUtf8(tag));
    decoded->payload.body = newData(body);
    return decoded;
}

// The pointer belongs to the session's map, so the caller must hold the session mutex for as long
// as it uses it.
DecodeCtx *findDecode(Session &s, const QString &msgId)
{
    const auto it = s.decodes.find(msgId);
    return it == s.decodes.end() ? nullptr : it->second.get();
}

// Like findDecode, to be called under the session mutex. Handles are the decimal texts given out
// by activeSessionBeginEncode.
ComposeCtx *findCompose(Session &s, CFStringRef handle)
{
    const auto it = s.composes.find(textOf(handle));
    return it == s.composes.end() ? nullptr : it->second.get();
}

// Each text and key becomes a new reference owned by the record and released by freeTovraOutbox.
// An empty one becomes NULL, for instance the message key of an outbox made before any recipient
// was added.
TovraOutboxRecord *newOutbox(qint64 timestamp, const QString &type, const QByteArray &key,
    const QString &msgId, qint64 ttl, qint64 bor, const QString &userId, const QString &appId)
{
    auto *o = counted(new TovraOutboxRecord);
    o->timestamp = timestamp;
    o->type = newString(type);
    o->messageKey = newData(key);
    o->msgID = newString(msgId);
    o->ttl = ttl;
    o->bor = bor;
    o->senderUserID = newString(userId);
    o->senderAppID = newString(appId);
    return o;
}

bool openPayloadJson(Session &s, const QByteArray &payload, QJsonObject *json)
{
    if (openReply(s, payload, json))
        return true;
    // A pushed body reaches us already opened by the channel that carried it.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    // The packet is looked up by member name, so JSON that parses but is not an object, such as an
    // array, is refused as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *json = doc.object();
    return true;
}

} // namespace

namespace tvc {

// Runs when the context is erased from the session's map. It ends the life of the record that
// activeSessionDecodeCtxUnlock returned for this message.
DecodeCtx::~DecodeCtx()
{
    tovra_parsed_packet_destroy(&parsed);
    freeContextDecode(decoded);
}

ComposeCtx::~ComposeCtx()
{
    // Each node took over its device id, chain and key pair when it was created, so destroying the
    // node is enough.
    for (tovra_node *&node : nodes)
        tovra_node_destroy(&node);
}

} // namespace tvc

extern "C" {

// ---- Key pairs ----

TovraKeygenReceipt *activeSessionGenerateEcKeys(
    TovraSessionCtx *ctx, CFNumberRef count, bool fallback, CFNumberRef time, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const qint64 n = numberOf(count);
    // Between 1 and 1000 pairs per call and a positive time; everything else is refused before a
    // key is made.
    if (n < 1 || n > 1000 || numberOf(time) <= 0) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // Held from the reading of lastApid to its update, so two calls at once cannot give out the
    // same key ids.
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    // Created without callbacks, the array holds bare pointers and neither retains nor frees the
    // records; freeKeygenReceipt does that.
    CFMutableArrayRef pairs = CFArrayCreateMutable(kCFAllocatorDefault, CFIndex(n), nullptr);
    // From here the receipt owns the array and whatever is appended to it, so each failure below
    // cleans up with one freeKeygenReceipt call.
    auto *receipt = counted(new TovraKeygenReceipt { pairs, nullptr, nullptr, fallback ? 1 : 0 });
    QJsonArray uploaded;
    qint64 last = s->lastApid;
    for (qint64 i = 0; i < n; ++i) {
        // Ids continue after the last one used: with lastApid 40 and a count of 3 the pairs get
        // 41, 42 and 43.
        KeypairPtr pair(tovra_crypto_ctx_generate_ephemeral_keypair(s->crypto, quint64(last + 1)));
        Buffer pub(pair ? tovra_ephemeral_keypair_serialise(pair.get()) : nullptr);
        if (!pair || !pub || !pair->key->private_data) {
            freeKeygenReceipt(receipt);
            setStatus(status, TOVRA_STATUS_INTERNAL);
            return nullptr;
        }
        ++last;
        auto *record = counted(new TovraKeyPairRecord {
            last, newData(toBytes(pair->key->private_data)), newData(toBytes(pub.get())) });
        CFArrayAppendValue(pairs, record);
        // Just the serialised public part is uploaded; the private key stays in the local record.
        // The id travels as text because a JSON number is a double and loses exactness above 2^53.
        uploaded.append(QJsonObject { { QStringLiteral("id"), QString::number(last) },
            { QStringLiteral("key"), b64(toBytes(pub.get())) } });
    }
    const QString text = sealRequest(*s,
        QJsonObject { { QStringLiteral("op"), QStringLiteral("rotateKey") },
            { QStringLiteral("fallback"), fallback }, { QStringLiteral("keys"), uploaded } });
    if (text.isEmpty()) {
        freeKeygenReceipt(receipt);
        setStatus(status, TOVRA_STATUS_NO_SESSION);
        return nullptr;
    }
    // The counter moves once the upload text exists. A failure before this point leaves it alone,
    // and the next call gives out the same ids again.
    s->lastApid = last;
    receipt->uploadText = newString(text);
    receipt->lastAPID = newNumber64(last);
    setStatus(status, TOVRA_STATUS_OK);
    return receipt;
}

void freeKeygenReceipt(TovraKeygenReceipt *receipt)
{
    if (!receipt)
        return;
    // The records are freed before the array is released, since the array is the one place that
    // still knows them.
    for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
        auto *r = static_cast<TovraKeyPairRecord *>(
            const_cast<void *>(CFArrayGetValueAtIndex(receipt->keyPairs, i)));
        release(r->privateKey);
        release(r->publicKey);
        freeCounted(r);
    }
    release(receipt->keyPairs);
    release(receipt->uploadText);
    release(receipt->lastAPID);
    freeCounted(receipt);
}

int tovraGetKeyUploadResult(CFDataRef reply, int *status)
{
    auto s = activeSession();
    QJsonObject json;
    if (!s || !openReply(*s, bytesOf(reply), &json)) {
        // The status tells the two failures apart: no active session, or a reply that does not
        // open under its key.
        setStatus(status, s ? TOVRA_STATUS_DECRYPT : TOVRA_STATUS_NO_SESSION);
        return -1;
    }
    setStatus(status, TOVRA_STATUS_OK);
    // The server's own code, 0 for success. It is -1 when the member is missing or not a whole
    // number, so -1 together with an OK status means a reply without a usable code.
    return json.value(QStringLiteral("api")).toInt(-1);
}

// ---- Check and download ----

CFStringRef activeSessionMessageCheckString(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    return sealedRequestString(
        *s, { { QStringLiteral("op"), QStringLiteral("messageCheck") } }, status);
}

CFArrayRef tovraMessageCheckResults(
    TovraSessionCtx *ctx, CFDataRef reply, int *status, int *apiCode)
{
    // Set first, so the caller finds -1 rather than an old value when the reply cannot be opened.
    setStatus(apiCode, -1);
    QJsonObject json;
    auto s = openSessionReply(ctx, reply, status, &json);
    if (!s)
        return nullptr;
    setStatus(apiCode, json.value(QStringLiteral("api")).toInt(-1));
    // A reply without this list yields an empty array, not NULL. That holds for a non-zero api
    // code too, so the caller must look at apiCode to tell a refusal from an empty inbox.
    const QJsonArray messages = json.value(QStringLiteral("messages")).toArray();
    // All numbers are checked before the first record is made, so one malformed message rejects
    // the whole reply and there are no half-built records to free. A missing time passes and
    // counts as 0.
    for (const QJsonValue &v : messages) {
        qint64 number = 0;
        if (!jsonInt64(v.toObject().value(QStringLiteral("ts")), &number)
            || !jsonInt64(v.toObject().value(QStringLiteral("read")), &number)) {
            setStatus(status, TOVRA_STATUS_DECRYPT);
            return nullptr;
        }
    }
    // Bare pointers again: the caller must free the result with freeInboxMetaStorageArray, because
    // CFRelease alone would leave the records behind.
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    for (const QJsonValue &v : messages) {
        const QJsonObject m = v.toObject();
        TovraInboxMetaStorage *meta = newMeta();
        meta->msgID = newString(m.value(QStringLiteral("msgid")).toString());
        meta->vGroupID = newString(m.value(QStringLiteral("vgroupid")).toString());
        meta->type = newString(m.value(QStringLiteral("type")).toString());
        qint64 timestamp = 0, readTimestamp = 0; // both checked above
        jsonInt64(m.value(QStringLiteral("ts")), &timestamp);
        jsonInt64(m.value(QStringLiteral("read")), &readTimestamp);
        meta->timestamp = timestamp;
        meta->usec = m.value(QStringLiteral("usec")).toInt();
        meta->readTimestamp = readTimestamp;
        const QString sender = m.value(QStringLiteral("sender")).toString();
        // The reply names the sender in clear, while the record keeps the hash. This is the form
        // activeSessionOpenDecodeCtx compares with the sender's userIDHash.
        meta->senderUserID = newString(userHash(sender));
        meta->senderAppID = newString(m.value(QStringLiteral("sender_app")).toString());
        CFStringRef senderName = newString(sender);
        meta->sender = activeSessionCreateUserWithUsername(ctx, senderName, nullptr);
        // The name was created just for this lookup, so its reference is given back at once.
        release(senderName);
        CFArrayAppendValue(out, meta);
    }
    setStatus(status, TOVRA_STATUS_OK);
    return out;
}

void freeInboxMetaStorage(TovraInboxMetaStorage *meta)
{
    if (!meta)
        return;
    for (CFTypeRef v :
        { CFTypeRef(meta->msgID), CFTypeRef(meta->vGroupID), CFTypeRef(meta->type),
            CFTypeRef(meta->senderAppID), CFTypeRef(meta->senderUserID), CFTypeRef(meta->bodyKey) })
        release(v);
    // The user record is freed by its own function, which takes the field's address; the other
    // fields are plain CF references.
    TovraUserStorageFree(&meta->sender);
    freeCounted(meta);
}

void freeInboxMetaStorageArray(CFArrayRef metas)
{
    if (!metas)
        return;
    // Each record is freed before the array, which does not own them.
    for (CFIndex i = 0; i < CFArrayGetCount(metas); ++i)
        freeInboxMetaStorage(static_cast<TovraInboxMetaStorage *>(
            const_cast<void *>(CFArrayGetValueAtIndex(metas, i))));
    CFRelease(metas);
}

CFStringRef activeSessionDownloadMsgString(TovraSessionCtx *ctx, int *status, CFStringRef msgID)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString id = textOf(msgID);
    // An empty id is refused before anything is sealed, since the request would name no message.
    if (id.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    return sealedRequestString(*s,
        { { QStringLiteral("op"), QStringLiteral("downloadMessage") },
            { QStringLiteral("msgid"), id } },
        status);
}

int tovraMsgDownloadErrorCheck(CFDataRef downloaded)
{
    auto s = activeSession();
    QJsonObject json;
    // There is no status parameter here, so a missing session, a reply that does not open and a
    // reply without a usable "api" member all come back as -1.
    if (!s || !openReply(*s, bytesOf(downloaded), &json))
        return -1;
    return json.value(QStringLiteral("api")).toInt(-1);
}

int initTovraInboxMetaStorage(CFStringRef notUsed, CFStringRef msgID, CFStringRef vGroupID,
    CFNumberRef timestamp, CFNumberRef usec, CFStringRef type, void *reserved1,
    CFStringRef senderUserID, CFStringRef senderAppID, void *reserved2, void *reserved3,
    TovraContext *actx, void *reserved4, CFDataRef bodyKey, CFNumberRef readTimestamp,
    TovraInboxMetaStorage **out)
{
    Q_UNUSED(notUsed)
    Q_UNUSED(reserved1)
    Q_UNUSED(reserved2)
    Q_UNUSED(reserved3)
    Q_UNUSED(reserved4)
    Q_UNUSED(actx)
    if (!out)
        return TOVRA_STATUS_VALIDATION;
    *out = nullptr;
    // The message id is the one required field, because the decode contexts are filed under it. On
    // refusal the caller's pointer is already null.
    if (textOf(msgID).isEmpty())
        return TOVRA_STATUS_VALIDATION;
    TovraInboxMetaStorage *meta = newMeta();
    // The record takes its own references, so the caller keeps its own and may release them once
    // this returns.
    meta->msgID = static_cast<CFStringRef>(retained(msgID));
    meta->vGroupID = static_cast<CFStringRef>(retained(vGroupID));
    meta->timestamp = numberOf(timestamp);
    meta->usec = int(numberOf(usec));
    meta->type = static_cast<CFStringRef>(retained(type));
    meta->senderUserID = static_cast<CFStringRef>(retained(senderUserID));
    meta->senderAppID = static_cast<CFStringRef>(retained(senderAppID));
    meta->bodyKey = static_cast<CFDataRef>(retained(bodyKey));
    meta->readTimestamp = numberOf(readTimestamp);
    *out = meta;
    return TOVRA_STATUS_OK;
}

TovraInboxMetaStorage *tovraMessageCreateFromTITF(TovraSessionCtx *ctx, CFStringRef vGroupID,
    CFStringRef msgID, CFStringRef msgType, CFDataRef msgKey, CFStringRef senderUserIDHash,
    CFStringRef senderAppIDHash, CFNumberRef timestamp)
{
    // The session is needed just as a precondition; nothing of it goes into the record.
    if (!sessionFor(ctx, nullptr))
        return nullptr;
    constexpr int kMinIdLength = 32;
    // Shorter ids or keys are refused, as is an empty group id. An id of 31 characters or a key of
    // 31 bytes gives NULL, 32 of either is accepted.
    if (textOf(msgID).size() < kMinIdLength || textOf(senderUserIDHash).size() < kMinIdLength
        || textOf(senderAppIDHash).size() < kMinIdLength || bytesOf(msgKey).size() < 32
        || textOf(vGroupID).isEmpty())
        return nullptr;
    TovraInboxMetaStorage *meta = nullptr;
    // The key becomes the record's bodyKey. It reaches the decode context through there and lets
    // activeSessionDecodeCtxUnlock open the message without a private key.
    initTovraInboxMetaStorage(nullptr, msgID, vGroupID, timestamp, nullptr, msgType, nullptr,
        senderUserIDHash, senderAppIDHash, nullptr, nullptr, ctx, nullptr, msgKey, nullptr, &meta);
    return meta;
}

// ---- Decode contexts ----

int activeSessionOpenDecodeCtx(TovraContext *actx, const TovraInboxMetaStorage *meta,
    const TovraUserStorage *sender, const TovraAppStorage *senderApp, CFDataRef payload,
    CFDataRef key)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(actx, &status);
    if (!s)
        return status;
    const QString msgId = meta ? textOf(meta->msgID) : QString();
    const QByteArray payloadBytes = bytesOf(payload);
    if (msgId.isEmpty() || !sender || !senderApp || payloadBytes.isEmpty())
        return TOVRA_STATUS_VALIDATION;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    // A message can be open once at a time. Replacing the entry would destroy the old context
    // together with a decoded record a caller may still be reading; closing it first is the way to
    // open it again.
    if (findDecode(*s, msgId))
        return TOVRA_STATUS_DECODE_EXISTS;

    QJsonObject json;
    if (!openPayloadJson(*s, payloadBytes, &json))
        return TOVRA_STATUS_CORRUPT_MESSAGE;
    const QByteArray packet = unb64(json.value(QStringLiteral("packet")));
    if (packet.isEmpty())
        return TOVRA_STATUS_CORRUPT_MESSAGE;

    // The sender is who the signature says, and nobody the server merely named.
    const QByteArray signingKey = bytesOf(sender->signingKey);
    const QString senderHash = textOf(sender->userIDHash);
    // The sender named in the metadata, when there is one, must agree with the user record passed
    // in, otherwise the message would be shown under another name than the one verified.
    const QString metaSender = textOf(meta->senderUserID);
    if (!metaSender.isEmpty() && metaSender != senderHash)
        return TOVRA_STATUS_UNLOCK_FAILED;
    ChainPtr chain = genuineDeviceChain(
        *s, bytesOf(senderApp->pubKey), signingKey, senderHash, textOf(senderApp->appIDHash));
    if (!chain)
        return TOVRA_STATUS_UNLOCK_FAILED;
    // Despite its name this parameter decrypts nothing: it is the signing key the caller expects
    // of the sender. An empty one skips the comparison.
    const QByteArray expected = bytesOf(key);
    if (!expected.isEmpty() && expected != signingKey)
        return TOVRA_STATUS_UNLOCK_FAILED;

    Buffer packetB = toBuffer(packet);
    // The verified chain goes into the parse, so the packet is held against this very device and
    // not just any device of the sender.
    tovra_parsed_packet *parsed
        = tovra_packet_parse_with_lookup(s->crypto, packetB.get(), chain.get(), 1);
    if (parsed && parsed->lookup.error == TOVRA_PACKET_ERROR_NO_EXCHANGE) {
        // Not addressed to this device: keep the payload for a later unlock with a body key.
        tovra_parsed_packet_destroy(&parsed);
        parsed = tovra_packet_parse_with_lookup(s->crypto, packetB.get(), chain.get(), 0);
    }
    // A parse that returns nothing is treated as an argument error and so ends as an unlock
    // failure, the same as a bad signature. The remaining errors report a corrupt message.
    const uint32_t error = parsed ? parsed->lookup.error : uint32_t(TOVRA_PACKET_ERROR_ARGUMENTS);
    if (error != TOVRA_PACKET_OK) {
        tovra_parsed_packet_destroy(&parsed);
        return (error == TOVRA_PACKET_ERROR_SIGNATURE || error == TOVRA_PACKET_ERROR_ARGUMENTS)
            ? TOVRA_STATUS_UNLOCK_FAILED
            : TOVRA_STATUS_CORRUPT_MESSAGE;
    }
    // Copies what later calls need, so the metadata and user records may be freed once the context
    // is open.
    auto d = std::make_unique<DecodeCtx>();
    d->msgId = msgId;
    d->vGroupId = textOf(meta->vGroupID);
    d->type = textOf(meta->type);
    d->senderUserId = senderHash;
    d->senderAppId = textOf(senderApp->appIDHash);
    d->timestamp = meta->timestamp;
    d->usec = meta->usec;
    d->readTimestamp = meta->readTimestamp;
    d->bodyKey = bytesOf(meta->bodyKey);
    // The context owns the parsed packet from here and destroys it with itself.
    d->parsed = parsed;
    s->decodes[msgId] = std::move(d);
    return TOVRA_STATUS_OK;
}

int activeSessionCloseDecodeCtx(TovraContext *actx, CFStringRef msgID)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(actx, &status);
    if (!s)
        return status;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    // Erasing the entry destroys the context, its packet and the record returned by the unlock, so
    // the caller must be done with that record. A second close of the same message reports not
    // found.
    return s->decodes.erase(textOf(msgID)) ? TOVRA_STATUS_OK : TOVRA_STATUS_DECODE_NOT_FOUND;
}

CFNumberRef activeSessionDecodeCtxGetKeyID(TovraContext *actx, CFStringRef msgID, int *status)
{
    auto s = sessionFor(actx, status);
    if (!s)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    DecodeCtx *d = findDecode(*s, textOf(msgID));
    if (!d) {
        setStatus(status, TOVRA_STATUS_DECODE_NOT_FOUND);
        return nullptr;
    }
    // The part of the packet addressed to this device. Its key id tells the caller which private
    // key to hand to activeSessionDecodeCtxUnlock.
    const tovra_key_exchange *own = d->parsed->lookup.own_exchange;
    setStatus(status, TOVRA_STATUS_OK);
    // With no exchange for this device the number is -1 and the status still OK: the context
    // exists, but no private key of this device will unlock it.
    return newNumber64(own ? qint64(own->key_id) : -1);
}

TovraContextDecode *activeSessionDecodeCtxUnlock(
    TovraContext *actx, CFStringRef msgID, CFDataRef privateKey)
{
    auto s = sessionFor(actx, nullptr);
    if (!s)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    DecodeCtx *d = findDecode(*s, textOf(msgID));
    if (!d)
        return nullptr;
    // The first success is kept, so later calls return the same record whatever key they bring. It
    // belongs to the context and lasts until the context is closed.
    if (d->decoded)
        return d->decoded;
    const QByteArray der = bytesOf(privateKey);
    if (!der.isEmpty()) {
        const tovra_key_exchange *own = d->parsed->lookup.own_exchange;
        // Without an exchange of its own this device has nothing to pair the key with, and the
        // result is null even when the key is valid. The copy is ours to give away; the session
        // keeps the imported original.
        tovra_ec_key *key = own ? s->unlockKeyCopy(der) : nullptr;
        KeypairPtr pair(key ? tovra_ephemeral_keypair_create(own->key_id, key, nullptr) : nullptr);
        if (!pair) {
            // The pair takes the key over when it is created. No pair means the key is still ours
            // to destroy.
            tovra_ec_key_destroy(&key);
            return nullptr;
        }
        tovra_decoded_payload *decoded
            = tovra_packet_decode_payload(s->crypto, d->parsed, pair.get());
        // On failure the context stays open and undecoded, so the caller may try again with
        // another key.
        if (decoded && decoded->error == TOVRA_PACKET_OK) {
            // The message key is kept in serialised form, the same form the body key branch below
            // parses.
            Buffer keyBytes(tovra_cipher_key_serialise(decoded->payload_key));
            d->decoded = newContextDecode(toBytes(keyBytes.get()), decoded->payload);
        }
        // The record made above holds its own copies, so the library's result can go whether or
        // not decoding worked.
        tovra_decoded_payload_destroy(&decoded);
        return d->decoded;
    }
    // No private key: the body key given with the metadata unlocks (recovered room events).
    Buffer keyB = toBuffer(d->bodyKey);
    tovra_cipher_key *payloadKey = keyB ? tovra_cipher_key_parse(keyB.get()) : nullptr;
    // The body key opens the payload directly, with no key agreement, which is why it also works
    // for a packet that holds no exchange for this device.
    Buffer plain(payloadKey
            ? engine().decipher(d->parsed->lookup.enc_payload, nullptr, payloadKey, 1)
            : nullptr);
    tovra_cipher_key_destroy(&payloadKey);
    tovra_payload *payload = plain ? tovra_payload_parse(plain.get()) : nullptr;
    // The body key itself becomes the record's message key. If the key, the decryption or the
    // parse fails, decoded stays null and a later call may try again.
    if (payload)
        d->decoded = newContextDecode(d->bodyKey, payload);
    tovra_payload_destroy(&payload);
    return d->decoded;
}

TovraOutboxRecord *activeSessionDecodeConvertOutbox(
    TovraContext *actx, CFStringRef msgID, CFNumberRef timestamp, CFStringRef type, int *status)
{
    auto s = sessionFor(actx, status);
    if (!s)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    DecodeCtx *d = findDecode(*s, textOf(msgID));
    if (!d) {
        setStatus(status, TOVRA_STATUS_DECODE_NOT_FOUND);
        return nullptr;
    }
    // Just the user's own messages can become outbox records, and they must have been unlocked
    // first: the order is open, unlock, convert.
    if (!d->decoded || d->senderUserId != s->userHash) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    const TovraDecodedPayload &p = d->decoded->payload;
    // Without a type from the caller the payload's number is used as text, so type 7 becomes "7".
    const QString typeText = textOf(type).isEmpty() ? QString::number(p.type) : textOf(type);
    setStatus(status, TOVRA_STATUS_OK);
    // A null timestamp falls back to the one the metadata carried when the context was opened. The
    // record has its own references and outlives the context.
    return newOutbox(timestamp ? numberOf(timestamp) : d->timestamp, typeText,
        bytesOf(d->decoded->messageKey), d->msgId, p.ttl, p.bor, d->senderUserId, d->senderAppId);
}

void freeTovraOutbox(TovraOutboxRecord *outbox)
{
    if (!outbox)
        return;
    for (CFTypeRef v :
        { CFTypeRef(outbox->type), CFTypeRef(outbox->messageKey), CFTypeRef(outbox->msgID),
            CFTypeRef(outbox->senderUserID), CFTypeRef(outbox->senderAppID) })
        release(v);
    freeCounted(outbox);
}

CFStringRef activeSessionAckMsgOpenString(
    TovraSessionCtx *ctx, CFStringRef msgID, CFNumberRef destructTime, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString id = textOf(msgID);
    if (id.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // The destruct time goes out as a JSON double, which is exact for whole numbers up to 2^53.
    return sealedRequestString(*s,
        { { QStringLiteral("op"), QStringLiteral("ackOpen") }, { QStringLiteral("msgid"), id },
            { QStringLiteral("destruct"), double(numberOf(destructTime)) } },
        status);
}

CFNumberRef tovraOpenMsgAckResult(TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)
{
    setStatus(apiCode, -1);
    QJsonObject json;
    auto s = openSessionReply(ctx, reply, status, &json);
    // Failures return the number 0, not NULL, so status and apiCode must be read to tell them from
    // a real cleanup time of 0.
    if (!s)
        return newNumber64(0);
    const int api = json.value(QStringLiteral("api")).toInt(-1);
    setStatus(apiCode, api);
    qint64 cleanup = 0;
    // The cleanup time is read just from an accepted reply. When the server refuses, the result is
    // 0 with an OK status and the reason is in apiCode.
    if (api == 0 && !jsonInt64(json.value(QStringLiteral("cleanup")), &cleanup)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return newNumber64(0);
    }
    setStatus(status, TOVRA_STATUS_OK);
    return newNumber64(cleanup);
}

// ---- Composition ----

int initTovraUserValidatorMember(
    TovraUserValidatorMember **out, CFStringRef userIdClear, CFDataRef signingKey)
{
    if (!out)
        return TOVRA_STATUS_VALIDATION;
    *out = nullptr;
    // Both parts are required, since activeSessionEncodeGetReceipt matches a member by its id and
    // then compares its key. The id is stored normalised and compared there as exact text.
    if (textOf(userIdClear).isEmpty() || bytesOf(signingKey).isEmpty())
        return TOVRA_STATUS_VALIDATION;
    *out = counted(new TovraUserValidatorMember { newString(normalisedName(textOf(userIdClear))),
        static_cast<CFDataRef>(retained(signingKey)) });
    return TOVRA_STATUS_OK;
}

void freeUserValidatorMemberArray(CFArrayRef members)
{
    if (!members)
        return;
    // Frees the members' references and records first, then the array. Null entries are tolerated.
    for (CFIndex i = 0; i < CFArrayGetCount(members); ++i) {
        auto *m = static_cast<TovraUserValidatorMember *>(
            const_cast<void *>(CFArrayGetValueAtIndex(members, i)));
        if (!m)
            continue;
        release(m->userId);
        release(m->signingKey);
        freeCounted(m);
    }
    CFRelease(members);
}

CFStringRef activeSessionBeginEncode(
    TovraSessionCtx *ctx, CFStringRef type, CFStringRef vGroupID, int *error)
{
    auto s = sessionFor(ctx, error);
    if (!s)
        return nullptr;
    bool numeric = false;
    const int typeValue = textOf(type).toInt(&numeric);
    // The type must fit the 16 bits it has in the payload: "65535" is accepted, while "65536" is
    // refused because the later cast would turn it into 0.
    if (!numeric || typeValue < 0 || typeValue > 0xffff || textOf(vGroupID).isEmpty()) {
        setStatus(error, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    // Handles count up from 1 within a session and a number is not given out twice, so an old
    // handle cannot come to mean a newer message.
    const QString handle = QString::number(s->nextComposeHandle++);
    auto c = std::make_unique<ComposeCtx>();
    // Stored from the parsed number, so "007" is kept as "7" and the outbox, the request and the
    // packet agree on the type.
    c->type = QString::number(typeValue);
    c->vGroupId = textOf(vGroupID);
    s->composes[handle] = std::move(c);
    setStatus(error, TOVRA_STATUS_OK);
    return newString(handle);
}

// The common frame of the setters below: it finds the composition and runs apply under the session
// mutex. An unknown handle is reported before the value is looked at.
static int setComposeValue(
    TovraSessionCtx *ctx, CFStringRef handle, const std::function<int(ComposeCtx &)> &apply)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(ctx, &status);
    if (!s)
        return status;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    ComposeCtx *c = findCompose(*s, handle);
    if (!c)
        return TOVRA_STATUS_ENCODE_NOT_FOUND;
    // Once the packet exists its key may already be in an outbox record handed out, so a change
    // would no longer reach the message. A TTL set after that point is refused rather than
    // ignored.
    if (!c->packet.isEmpty())
        return TOVRA_STATUS_VALIDATION; // already encoded
    return apply(*c);
}

int activeSessionEncodeSetTTL(TovraSessionCtx *ctx, CFNumberRef ttl, CFStringRef handle)
{
    return setComposeValue(ctx, handle, [ttl](ComposeCtx &c) {
        c.ttl = numberOf(ttl);
        return int(TOVRA_STATUS_OK);
    });
}

int activeSessionEncodeSetBOR(TovraSessionCtx *ctx, CFNumberRef bor, CFStringRef handle)
{
    return setComposeValue(ctx, handle, [bor](ComposeCtx &c) {
        c.bor = numberOf(bor);
        return int(TOVRA_STATUS_OK);
    });
}

int activeSessionEncodeSetData(TovraSessionCtx *ctx, CFDataRef body, CFStringRef handle)
{
    const QByteArray bytes = bytesOf(body);
    return setComposeValue(ctx, handle, [&bytes](ComposeCtx &c) {
        // An empty body is refused and one set earlier stays in place. A composition without a
        // body gets neither outbox nor receipt.
        if (bytes.isEmpty())
            return int(TOVRA_STATUS_VALIDATION);
        c.body = bytes;
        return int(TOVRA_STATUS_OK);
    });
}

int activeSessionEncodeAddRecipient(
    TovraSessionCtx *ctx, const TovraUserStorage *user, CFStringRef handle)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(ctx, &status);
    if (!s)
        return status;
    if (!user)
        return TOVRA_STATUS_VALIDATION;
    const QString userId = userIdOf(*s, user);
    const QString userIdHash = textOf(user->userIDHash);
    const QByteArray signingKey = bytesOf(user->signingKey);
    return setComposeValue(ctx, handle, [&](ComposeCtx &c) {
        // A user whose key differed from the expected one at the last validation gets nothing
        // encrypted until a later validation clears the entry.
        if (s->autoVerifyFailed.count(normalisedName(userId)))
            return int(TOVRA_STATUS_AUTO_VERIFY_FAILED);
        // Collected apart from the composition, so the user is added whole or not at all. If the
        // third of three devices fails, the two finished nodes are destroyed and the composition
        // is as before.
        std::vector<tovra_node *> nodes;
        std::vector<ComposeCtx::Recipient> recipients;
        auto discard = [&nodes](int result) {
            for (tovra_node *&n : nodes)
                tovra_node_destroy(&n);
            return result;
        };
        const CFIndex count = user->devices ? CFArrayGetCount(user->devices) : 0;
        for (CFIndex i = 0; i < count; ++i) {
            const auto *app
                = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(user->devices, i));
            const QString appIdHash = app ? textOf(app->appIDHash) : QString();
            // Skipping this device is what allows the user to be a recipient too: the other
            // devices of the account still get the message.
            if (appIdHash.isEmpty() || appIdHash == s->appIdHash)
                continue; // this device keeps the message key itself
            // One device that is not genuine refuses the whole user instead of being left out, so
            // the caller learns that the device list cannot be relied on.
            ChainPtr chain
                = genuineDeviceChain(*s, bytesOf(app->pubKey), signingKey, userIdHash, appIdHash);
            if (!chain)
                return discard(TOVRA_STATUS_BAD_KEY_SIGNATURE);
            Buffer keyB = toBuffer(bytesOf(app->transientData1));
            Buffer devId = toBuffer(bytesOf(app->pubKey2));
            KeypairPtr pair(keyB ? tovra_ephemeral_keypair_parse(&engine(), keyB.get()) : nullptr);
            // The device's one-time key must be signed by the node of the chain just checked;
            // otherwise another key could stand in for that of a genuine device.
            if (!pair || !devId
                || !tovra_ephemeral_keypair_verify(pair.get(), &engine(), chain->node))
                return discard(TOVRA_STATUS_BAD_KEY_SIGNATURE);
            // Read now, because the pair is given away two lines below. The id goes into the
            // request, so the server can tell which key was used.
            const quint64 keyId = pair->identifier;
            // The node takes over all three objects if it is created. They are released from their
            // owners first, and if creation fails they are still ours and are destroyed here.
            tovra_byte_buffer *devIdRaw = devId.release();
            tovra_identity_chain *chainRaw = chain.release();
            tovra_ephemeral_keypair *pairRaw = pair.release();
            tovra_node *node = tovra_node_create(devIdRaw, chainRaw, pairRaw);
            if (!node) {
                tovra_byte_buffer_destroy(&devIdRaw);
                tovra_identity_chain_destroy(&chainRaw);
                tovra_ephemeral_keypair_destroy(&pairRaw);
                return discard(TOVRA_STATUS_INTERNAL);
            }
            nodes.push_back(node);
            recipients.push_back({ userId, userIdHash, appIdHash, signingKey, keyId });
        }
        // Reached with no devices at all, or when the only one is this device. There would be
        // nobody to encrypt for.
        if (nodes.empty())
            return int(TOVRA_STATUS_NO_VERIFIED_DEVICE);
        // The nodes and the recipient list grow together, so the request names the same devices
        // the packet is encrypted for.
        c.nodes.insert(c.nodes.end(), nodes.begin(), nodes.end());
        c.recipients.insert(c.recipients.end(), recipients.begin(), recipients.end());
        c.packet.clear(); // encoded again, for everyone, by the next receipt
        return int(TOVRA_STATUS_OK);
    });
}

// Fixes the temporary id and time of the message once; the packet is made when a receipt is asked
// for, so recipients may be added after the outbox. Caller holds the session mutex.
static int fixComposeOutbox(ComposeCtx &c, qint64 now)
{
    if (c.body.isEmpty())
        return TOVRA_STATUS_VALIDATION;
    // Later calls keep the first values: an outbox at time 1000 followed by a receipt at time 2000
    // leaves the time at 1000 and the id unchanged, so both describe one message. The 16 random
    // bytes give 32 hex characters.
    if (c.tempId.isEmpty()) {
        c.tempId = hexOf(randomBytes(16));
        c.timestamp = now;
    }
    return TOVRA_STATUS_OK;
}

// Encodes the packet for every recipient added so far, under a new message key.
static int encodeCompose(Session &s, ComposeCtx &c)
{
    if (c.nodes.empty())
        return TOVRA_STATUS_NO_VERIFIED_DEVICE;
    // The group id travels inside the encrypted payload as its channel tag; newContextDecode reads
    // it back from there.
    const QByteArray tag = c.vGroupId.toUtf8();
    // Negative TTL and BOR values are raised to 0, since the casts to unsigned would otherwise
    // turn -1 into the largest 64-bit number.
    tovra_payload *payload = tovra_payload_create(quint64(qMax<qint64>(0, c.ttl)),
        quint64(qMax<qint64>(0, c.bor)),
        tovra_byte_buffer_create(tag.constData(), uint32_t(tag.size())), uint16_t(c.type.toInt()),
        tovra_byte_buffer_create(c.body.constData(), uint32_t(c.body.size())));
    tovra_encoded_packet *encoded = payload
        ? tovra_packet_encode(s.crypto, payload, c.nodes.data(), uint32_t(c.nodes.size()))
        : nullptr;
    // The payload is no longer needed after encoding, so it goes before the result is checked and
    // is freed on both paths.
    tovra_payload_destroy(&payload);
    if (!encoded)
        return TOVRA_STATUS_BAD_KEY_SIGNATURE;
    // The key is copied out before the encoded packet, which owns it, is destroyed. Outbox and
    // receipt are both filled from this copy.
    Buffer key(tovra_cipher_key_serialise(encoded->payload_key));
    c.payloadKey = toBytes(key.get());
    c.packet = toBytes(encoded->packet_bytes);
    tovra_encoded_packet_destroy(&encoded);
    return TOVRA_STATUS_OK;
}

TovraOutboxRecord *activeSessionEncodeGetOutbox(
    TovraSessionCtx *ctx, int *error, CFNumberRef now, CFStringRef handle)
{
    auto s = sessionFor(ctx, error);
    if (!s)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    ComposeCtx *c = findCompose(*s, handle);
    if (!c) {
        setStatus(error, TOVRA_STATUS_ENCODE_NOT_FOUND);
        return nullptr;
    }
    // The body is required even here, so the caller must set the data before asking for the
    // outbox.
    int status = fixComposeOutbox(*c, numberOf(now));
    // With recipients already added the message key is fixed now; otherwise by the receipt.
    if (status == TOVRA_STATUS_OK && c->packet.isEmpty() && !c->nodes.empty())
        status = encodeCompose(*s, *c);
    if (status != TOVRA_STATUS_OK) {
        setStatus(error, status);
        return nullptr;
    }
    setStatus(error, TOVRA_STATUS_OK);
    // The sender is this session's own user and device. Without recipients no packet exists yet
    // and the record has no message key; the caller takes it from the receipt later.
    return newOutbox(
        c->timestamp, c->type, c->payloadKey, c->tempId, c->ttl, c->bor, s->userHash, s->appIdHash);
}

TovraComposeReceipt *activeSessionEncodeGetReceipt(TovraSessionCtx *ctx, int *error,
    CFNumberRef appClockTime, CFStringRef handle, CFArrayRef validators)
{
    auto s = sessionFor(ctx, error);
    if (!s)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    ComposeCtx *c = findCompose(*s, handle);
    if (!c) {
        setStatus(error, TOVRA_STATUS_ENCODE_NOT_FOUND);
        return nullptr;
    }
    // A resend asks for a receipt without an outbox of this session.
    int status = fixComposeOutbox(*c, numberOf(appClockTime));
    // A packet already made for the outbox is reused. Encoding again would produce a new message
    // key, and the one in the outbox record would no longer open the message.
    if (status == TOVRA_STATUS_OK && c->packet.isEmpty())
        status = encodeCompose(*s, *c);
    if (status != TOVRA_STATUS_OK) {
        setStatus(error, status);
        return nullptr;
    }
    const CFIndex members = validators ? CFArrayGetCount(validators) : 0;
    // A last comparison with the keys the caller expects: a recipient with the same id but another
    // signing key stops the message before a request is sealed. Members matching no recipient have
    // no effect.
    for (CFIndex i = 0; i < members; ++i) {
        const auto *m
            = static_cast<const TovraUserValidatorMember *>(CFArrayGetValueAtIndex(validators, i));
        const QString id = m ? textOf(m->userId) : QString();
        for (const ComposeCtx::Recipient &r : c->recipients) {
            if (r.userId == id && r.signingKey != bytesOf(m->signingKey)) {
                setStatus(error, TOVRA_STATUS_AUTO_VERIFY_FAILED);
                return nullptr;
            }
        }
    }
    QJsonArray recipients;
    // One entry per device, not per user: a user with three devices appears three times, each with
    // its own key id. The id is sent as text to keep all 64 bits exact.
    for (const ComposeCtx::Recipient &r : c->recipients)
        recipients.append(QJsonObject { { QStringLiteral("user"), r.userIdHash },
            { QStringLiteral("app"), r.appIdHash },
            { QStringLiteral("keyid"), QString::number(r.keyId) } });
    // The request carries the addressing alone. Packet and message key are handed to the caller
    // separately, and the key is not part of what the server is sent here.
    const QString text = sealRequest(*s,
        { { QStringLiteral("op"), QStringLiteral("postMessage") },
            { QStringLiteral("tmpid"), c->tempId }, { QStringLiteral("vgroupid"), c->vGroupId },
            { QStringLiteral("type"), c->type },
            { QStringLiteral("ts"), double(numberOf(appClockTime)) },
            { QStringLiteral("recipients"), recipients } });
    if (text.isEmpty()) {
        setStatus(error, TOVRA_STATUS_NO_SESSION);
        return nullptr;
    }
    setStatus(error, TOVRA_STATUS_OK);
    // The receipt holds its own copies, so it can be used and freed independently of the
    // composition, which stays in the session.
    return counted(
        new TovraComposeReceipt { newData(c->payloadKey), newData(c->packet), newString(text) });
}

void freeTovraComposeReceipt(TovraComposeReceipt *receipt)
{
    if (!receipt)
        return;
    // The key, the packet and the request text are references owned by the receipt and end with
    // it.
    release(receipt->messageKey);
    release(receipt->blob);
    release(receipt->request);
    freeCounted(receipt);
}

TovraMessagePostResponse *tovraPostMessageResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *status, int *apiCode)
{
    setStatus(apiCode, -1);
    QJsonObject json;
    auto s = openSessionReply(ctx, reply, status, &json);
    if (!s)
        return nullptr;
    const int api = json.value(QStringLiteral("api")).toInt(-1);
    setStatus(apiCode, api);
    const QString id = json.value(QStringLiteral("msgid")).toString();
    // A refusal by the server is no failure of the call: status is OK, the result NULL and the
    // code in apiCode. An accepted reply must bring an id of at least 32 characters, or the status
    // is validation.
    if (api != 0 || id.size() < 32) {
        setStatus(status, api != 0 ? TOVRA_STATUS_OK : TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    qint64 timestamp = 0;
    // A missing time counts as 0, but one of another type or out of range makes the reply
    // malformed. It is checked before the record is made, so nothing has to be freed.
    if (!jsonInt64(json.value(QStringLiteral("ts")), &timestamp)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    setStatus(status, TOVRA_STATUS_OK);
    return counted(new TovraMessagePostResponse {
        newString(id), timestamp, json.value(QStringLiteral("usec")).toInt() });
}

void freeMessagePostResponse(TovraMessagePostResponse *response)
{
    if (!response)
        return;
    // The id is the one reference in the record; both times are plain numbers.
    release(response->msgID);
    freeCounted(response);
}

} // extern "C"
