// Sign-in text and receipt, server session bytes, and the profile and self-query texts of the
// server API. Shares the envelope helpers of TovraCoreSupport.cpp with the test-only server half.

#include "crypto/tovra_kdf.h"
#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreRequestsInternal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <map>

using namespace tvc;

namespace {

// The session key a sign-in text proposed, until its receipt arrives. Keyed by the session record;
// the weak pointer tells a live session from a new one at a reused address.
struct PendingLogin
{
    // Held weakly, so a sign-in that is never answered does not keep its session alive.
    std::weak_ptr<Session> session;
    QByteArray key; // serialised
};
// Guards g_pending alone. A session's own fields are guarded by the mutex inside the session,
// which serverKeyOf takes.
std::mutex g_pendingMutex;
std::map<const Session *, PendingLogin> g_pending;

// Remembers one proposed key per session. A second sign-in text built before the first is answered
// replaces the first key, so a receipt for the earlier text no longer opens under the pending key.
void setPending(const std::shared_ptr<Session> &s, const QByteArray &key)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    // Entries whose session has died are swept out here, which keeps abandoned sign-ins from
    // piling up. erase() returns the next iterator, so the loop steps forward only when nothing
    // was removed.
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (it->second.session.expired())
            it = g_pending.erase(it);
        else
            ++it;
    }
    g_pending[s.get()] = PendingLogin { s, key };
}

// Hands out the pending key once: the entry is gone afterwards, whether or not it matched. An
// empty result means that no sign-in is waiting for this session.
QByteArray takePending(const std::shared_ptr<Session> &s)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    const auto it = g_pending.find(s.get());
    if (it == g_pending.end())
        return QByteArray();
    QByteArray key;
    // The map is keyed by a raw address, which a new session may have inherited from a dead one.
    // In that case lock() does not give back s, the key stays empty and the stale entry is still
    // erased below.
    if (it->second.session.lock() == s)
        key = it->second.key;
    g_pending.erase(it);
    return key;
}

// Returns a copy made under the session's lock, so callers can encrypt or decrypt with it after
// the lock is released, even if another sign-in replaces the key meanwhile.
QByteArray serverKeyOf(const Session &s)
{
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.serverSessionKey;
}

// Decrypts a reply and parses it as a JSON object. ok must not be null, and it has to be checked:
// a failure returns an empty object, which looks the same as a valid reply of {}. A reply sealed
// for another app id fails here, because the id is part of the authenticated data.
QJsonObject openWithKey(
    const QByteArray &key, const QString &appId, const QByteArray &reply, bool *ok)
{
    const QByteArray plain = decipherWithKey(reply, key, tovraReplyAad(appId));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    *ok = !plain.isEmpty() && error.error == QJsonParseError::NoError && doc.isObject();
    return *ok ? doc.object() : QJsonObject();
}

// A reply of at most four bytes is a bare decimal API code (the server could not seal it).
bool shortApiCode(const QByteArray &reply, int *code)
{
    // The length decides how a reply is read: "12" is taken as a code, while a reply of five bytes
    // or more goes on to decryption. A short reply that is not a number returns false and leaves
    // code untouched.
    if (reply.isEmpty() || reply.size() > 4)
        return false;
    bool ok = false;
    const int value = reply.trimmed().toInt(&ok);
    if (ok)
        *code = value;
    return ok;
}

// A missing or non-text member reaches newString as an empty string. The result is owned by the
// record it is stored in and is released with that record.
CFStringRef jsonString(const QJsonObject &json, const char *key)
{
    return newString(json.value(QLatin1String(key)).toString());
}

// Accepts numbers and booleans, so true gives 1 and false gives 0. Text such as "1", a fraction
// such as 2.5 and a missing member all give the fallback.
int jsonInt(const QJsonObject &json, const char *key, int fallback = 0)
{
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isDouble() ? v.toInt(fallback) : (v.isBool() ? int(v.toBool()) : fallback);
}

// Returns null instead of zero when the member is missing or is not a number, so the caller can
// tell "not sent" from a sent 0.
CFNumberRef jsonNumber(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    qint64 number = 0;
    return v.isDouble() && jsonInt64(v, &number) ? newNumber64(number) : nullptr;
}

// The receipt's number members; a number a 64-bit integer cannot hold makes it unreadable.
const char *const kReceiptNumbers[] = { "server_time", "number15", "number28" };

// Runs before receiptFrom and before a new session key is adopted, so a receipt with an unreadable
// number changes nothing in the session. Missing members and members of another type pass;
// jsonNumber later turns those into null.
bool receiptNumbersFit(const QJsonObject &j)
{
    qint64 number = 0;
    for (const char *key : kReceiptNumbers) {
        const QJsonValue v = j.value(QLatin1String(key));
        if (v.isDouble() && !jsonInt64(v, &number))
            return false;
    }
    return true;
}

// Builds the C record from an opened reply. The record owns each CF object stored in it, so a CF
// member added here must also be added to the release list in freeTovraLoginReceipt. Call
// receiptNumbersFit first: afterwards a null number can only mean that the member was absent or
// not a number.
TovraLoginReceipt *receiptFrom(const QJsonObject &j)
{
    auto *r = counted(new TovraLoginReceipt {});
    r->serverTime = jsonNumber(j, "server_time");
    r->updateAvailable = jsonInt(j, "update_available");
    r->upgradeRequired = jsonInt(j, "upgrade_required");
    r->flag4 = jsonInt(j, "flag4");
    r->unlockState = jsonInt(j, "unlock_state");
    r->value6 = jsonInt(j, "value6");
    r->value7 = jsonInt(j, "value7");
    r->value8 = jsonInt(j, "value8");
    r->loginMessage = jsonString(j, "login_message");
    // The CFType callbacks make the array retain what is appended, which is why each id is
    // released right after it has been added.
    CFMutableArrayRef sync = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QJsonValue &v : j.value(QStringLiteral("sync_list")).toArray()) {
        CFStringRef id = newString(v.toString());
        if (id) {
            CFArrayAppendValue(sync, id);
            release(id);
        }
    }
    r->syncList = sync;
    r->value11 = jsonInt(j, "value11");
    r->integer12 = jsonInt(j, "integer12");
    r->networkVersion = jsonInt(j, "network_version");
    r->accountState = jsonInt(j, "account_state");
    r->number15 = jsonNumber(j, "number15");
    r->switchboardAddress = jsonString(j, "switchboard_address");
    r->switchboardToken = jsonString(j, "switchboard_token");
    r->storage18 = jsonString(j, "storage18");
    r->storage19 = jsonString(j, "storage19");
    r->storage20 = jsonString(j, "storage20");
    r->storage21 = jsonString(j, "storage21");
    r->value22 = jsonString(j, "value22");
    r->value23 = jsonString(j, "value23");
    r->networkId = jsonString(j, "network_id");
    r->messageSuppressed = jsonInt(j, "message_suppressed");
    r->verifyInfo = newData(unb64(j.value(QStringLiteral("verify_info"))));
    // Missing or empty settings become an empty JSON object, so a reader that parses this text
    // still gets valid JSON.
    const QString settings = j.value(QStringLiteral("user_settings")).toString();
    r->userSettings = newString(settings.isEmpty() ? QStringLiteral("{}") : settings);
    r->number28 = jsonNumber(j, "number28");
    r->directoryServerAddress = jsonString(j, "directory_server");
    r->text30 = jsonString(j, "text30");
    r->furtherStepPending = jsonInt(j, "further_step");
    r->ssoText32 = jsonString(j, "sso_text32");
    r->ssoText33 = jsonString(j, "sso_text33");
    r->migrationFlag = jsonInt(j, "migration");
    return r;
}

// Derives the key for one sign-in text with HKDF-SHA256: the refresh key is the secret, the nonce
// is the salt and the label ties the result to this use. Both ends reach the same key because the
// nonce travels in front of the sealed text. An input that gives no buffer yields an empty key,
// which tovraSealLogin treats as a failure.
QByteArray loginKey(const QByteArray &refreshKey, const QByteArray &nonce)
{
    Buffer in = toBuffer(refreshKey), salt = toBuffer(nonce),
           info = toBuffer(QByteArrayLiteral("tovra-login-v1"));
    if (!in || !salt)
        return QByteArray();
    Buffer out(tovra_hkdf(TOVRA_DIGEST_SHA256, in.get(), salt.get(), info.get(), 32));
    return rawKeyToCipherKey(toBytes(out.get()));
}

} // namespace

// ---- Shared with the server half ----

QByteArray tovraReplyAad(const QString &appId)
{
    // Authenticated data for replies. Both ends must build exactly the same bytes, since a
    // different label or app id makes decryption fail.
    return "tovra-reply:" + appId.toUtf8();
}

// Both directions share one session key, so the label carries the direction. Bytes sealed on the
// way up therefore do not open as bytes that came down.
QByteArray tovraBytesAad(const QString &appId, bool towardsServer)
{
    return (towardsServer ? QByteArrayLiteral("tovra-bytes-up:")
                          : QByteArrayLiteral("tovra-bytes-down:"))
        + appId.toUtf8();
}

// Seals a sign-in request as Base64 of the 16-byte nonce followed by the ciphertext, the layout
// tovraOpenLogin takes apart. A fresh nonce gives each text its own key. An empty string reports
// any failure.
QString tovraSealLogin(
    const QByteArray &refreshKey, const QString &appId, const QJsonObject &request)
{
    const QByteArray nonce = randomBytes(16);
    const QByteArray key = loginKey(refreshKey, nonce);
    if (nonce.size() != 16 || key.isEmpty())
        return QString();
    QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const QByteArray sealed = cipherWithKey(json, key, appId.toUtf8());
    // The JSON contains the proposed session key and any code or tokens, so this copy is
    // overwritten as soon as it has been sealed.
    json.fill('\0');
    return sealed.isEmpty() ? QString() : b64(nonce + sealed);
}

// The reverse of tovraSealLogin. The request is written only on success; a wrong refresh key, a
// wrong app id or altered bytes leave nothing to parse, and the result is false.
bool tovraOpenLogin(const QByteArray &refreshKey, const QString &appId, const QString &jsonSecure,
    QJsonObject *request)
{
    const QByteArray raw = QByteArray::fromBase64(jsonSecure.toLatin1());
    // The first 16 bytes are the nonce, so a text of 16 bytes or fewer has no ciphertext behind
    // it.
    if (raw.size() <= 16 || !request)
        return false;
    const QByteArray key = loginKey(refreshKey, raw.left(16));
    QByteArray plain = decipherWithKey(raw.mid(16), key, appId.toUtf8());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    // The parsed document holds its own data, so the plaintext can be wiped before the result is
    // examined.
    plain.fill('\0');
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *request = doc.object();
    return true;
}

// Agrees on a registration key by ECDH and HKDF. One side passes its private key and the other's
// public key, the other side does the opposite, and both get the same secret. The client uses a
// throwaway key for its half, so each registration has a key of its own.
QByteArray tovraRegistrationKey(const QByteArray &ownPrivateDer, const QByteArray &peerPublicData)
{
    Buffer own = toBuffer(ownPrivateDer), peer = toBuffer(peerPublicData);
    if (!own || !peer)
        return QByteArray();
    // The second argument tells a private key (1) from a public one (0). The shared secret is
    // computed only if both imports succeed.
    tovra_ec_key *ownKey = engine().ec_key_import(own.get(), 1);
    tovra_ec_key *peerKey = engine().ec_key_import(peer.get(), 0);
    Buffer secret((ownKey && peerKey) ? engine().ecdh_shared_secret(ownKey, peerKey) : nullptr);
    // These are plain pointers that no Buffer owns, so they are destroyed by hand. After a failed
    // import the pointer passed here is null.
    tovra_ec_key_destroy(&ownKey);
    tovra_ec_key_destroy(&peerKey);
    const QByteArray raw = hkdf256(toBytes(secret.get()), QByteArrayLiteral("tovra-reg-v1"), 32);
    return rawKeyToCipherKey(raw);
}

// The id is the first 16 bytes of the hash written as 32 hex characters. It depends only on the
// public key, which travels openly at the start of the registration text, so the receiver can
// compute the same id.
QString tovraRegistrationId(const QByteArray &ephemeralPublicData)
{
    return hexOf(sha256(ephemeralPublicData).left(16));
}

extern "C" {

// Seals a registration request to the first server key and returns the text to send, its id, a
// copy fit for logging and the key for the reply. Null means that there is no server key, the
// input is not a JSON object, or a key or sealing step failed. The caller passes the record's key
// to tovraDecryptServerRegistration and frees the record with tovraDestroyRegistrationJson.
TovraRegistrationJson *tovraEncryptServerRegistration(CFStringRef requestJson)
{
    const std::vector<QByteArray> keys = serverKeys();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(textOf(requestJson).toUtf8(), &error);
    if (keys.empty() || error.error != QJsonParseError::NoError || !doc.isObject())
        return nullptr;
    tovra_ec_key *ephemeral = engine().ec_random_key(engine().default_curve);
    if (!ephemeral)
        return nullptr;
    // The public half is copied out before the key is destroyed, because it is still needed as
    // authenticated data, as the prefix of the text and for the id.
    const QByteArray ephemeralPublic = toBytes(ephemeral->public_data);
    const QByteArray key = tovraRegistrationKey(toBytes(ephemeral->private_data), keys.front());
    tovra_ec_key_destroy(&ephemeral);
    // The server is told this random key inside the sealed request and seals its answer with it,
    // so the ephemeral private key need not be kept until the answer arrives.
    const QByteArray replyKey = randomBytes(32);
    if (key.isEmpty() || replyKey.size() != 32)
        return nullptr;
    const QJsonObject request = doc.object();
    // Keeps the member names and replaces each value whole, nested objects included: {"user":"x"}
    // becomes {"user":"<redacted>"}.
    QJsonObject redacted;
    for (auto it = request.constBegin(); it != request.constEnd(); ++it)
        redacted.insert(it.key(), QStringLiteral("<redacted>"));
    QByteArray plain
        = QJsonDocument(QJsonObject { { QStringLiteral("op"), QStringLiteral("register") },
                            { QStringLiteral("reply_key"), b64(replyKey) },
                            { QStringLiteral("request"), request } })
              .toJson(QJsonDocument::Compact);
    // Using the public key as authenticated data binds the sealed body to the prefix it is sent
    // with.
    const QByteArray sealed = cipherWithKey(plain, key, ephemeralPublic);
    plain.fill('\0');
    if (sealed.isEmpty())
        return nullptr;
    auto *out = counted(new TovraRegistrationJson {});
    // No length is written between the two parts, so the receiver must know how long a public key
    // is on this curve.
    out->jsonSecure = newString(b64(ephemeralPublic + sealed));
    out->jsonId = newString(tovraRegistrationId(ephemeralPublic));
    out->json
        = newString(QString::fromUtf8(QJsonDocument(redacted).toJson(QJsonDocument::Compact)));
    // This is the bare reply key. It belongs with the caller until the answer has been opened, and
    // must not be sent or logged with the rest.
    out->key = newString(b64(replyKey));
    return out;
}

// Opens the answer with the key text from the registration record. It uses no session, so several
// registrations can be under way at once, each with its own key. Null covers a bad key, a reply
// that does not authenticate and an empty answer alike.
CFStringRef tovraDecryptServerRegistration(CFDataRef reply, CFStringRef key)
{
    const QByteArray raw = QByteArray::fromBase64(textOf(key).toLatin1());
    // Base64 decoding skips invalid characters by default, so the decoded length is what reveals a
    // damaged key.
    if (raw.size() != 32)
        return nullptr;
    const QByteArray plain = decipherWithKey(
        bytesOf(reply), rawKeyToCipherKey(raw), QByteArrayLiteral("tovra-reg-reply"));
    return plain.isEmpty() ? nullptr : newString(QString::fromUtf8(plain));
}

void tovraDestroyRegistrationJson(TovraRegistrationJson *record)
{
    if (!record)
        return;
    for (CFTypeRef v : { CFTypeRef(record->jsonSecure), CFTypeRef(record->jsonId),
             CFTypeRef(record->json), CFTypeRef(record->key) })
        release(v);
    freeCounted(record);
}

// Builds the sealed sign-in text and remembers the session key it proposes. The reply must go to
// tovraLoginProcessResult on the same session, which looks that key up again. The caller owns the
// returned string.
CFStringRef activeSessionLoginString(TovraSessionCtx *ctx, int *status, CFStringRef userId,
    bool relogin, uint8_t passwordChange, CFStringRef code, CFStringRef accessToken,
    CFStringRef refreshToken)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString user = textOf(userId);
    if (user.isEmpty() || s->refreshKey.size() < 16) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    const QByteArray sessionKey = randomBytes(32);
    QJsonObject request { { QStringLiteral("op"), QStringLiteral("login") },
        { QStringLiteral("user"), normalisedName(user) }, { QStringLiteral("relogin"), relogin },
        { QStringLiteral("pwchange"), int(passwordChange) },
        { QStringLiteral("session_key"), b64(sessionKey) } };
    // Optional values are left out when null, so the server can tell "not given" from an empty
    // text.
    if (code)
        request.insert(QStringLiteral("code"), textOf(code));
    if (accessToken)
        request.insert(QStringLiteral("access_token"), textOf(accessToken));
    if (refreshToken)
        request.insert(QStringLiteral("refresh_token"), textOf(refreshToken));
    const QString text = tovraSealLogin(s->refreshKey, s->appId, request);
    // The random key's length is checked here together with the sealing, before anything is
    // recorded. A failure leaves an earlier pending sign-in as it was.
    if (text.isEmpty() || sessionKey.size() != 32) {
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    // The request carries the raw 32 bytes, while the pending entry keeps the serialised form that
    // decipherWithKey takes.
    setPending(s, rawKeyToCipherKey(sessionKey));
    setStatus(status, TOVRA_STATUS_OK);
    return newString(text);
}

// Judges the answer to a sign-in. Status 9 stands for the failures found on this side, and other
// values come from the server. A readable refusal still returns a receipt, so callers must look at
// the status and not just for null, and must free the receipt in both cases.
TovraLoginReceipt *tovraLoginProcessResult(TovraSessionCtx *ctx, CFDataRef reply, int *status)
{
    auto s = sessionFor(ctx, nullptr);
    if (!s) {
        setStatus(status, 9);
        return nullptr;
    }
    const QByteArray bytes = bytesOf(reply);
    // Taken before the reply is looked at, so a refused or unreadable reply uses up the proposal
    // too.
    const QByteArray pending = takePending(s);
    int code = 9;
    if (shortApiCode(bytes, &code)) {
        setStatus(status, code == 0 ? 9 : code); // an unsealed reply never accepts a sign-in
        return nullptr;
    }
    bool ok = false;
    QJsonObject json;
    if (!pending.isEmpty())
        json = openWithKey(pending, s->appId, bytes, &ok);
    if (!ok) {
        // A relogin that the server answered under the session key already in force.
        const QByteArray current = serverKeyOf(*s);
        if (!current.isEmpty())
            json = openWithKey(current, s->appId, bytes, &ok);
        if (ok && !pending.isEmpty())
            ok = false; // a receipt must prove the key this sign-in proposed
    }
    if (!ok || !receiptNumbersFit(json)) {
        setStatus(status, 9);
        return nullptr;
    }
    // A reply without an API code counts as -1 and so never as accepted.
    const int api = json.value(QStringLiteral("api")).toInt(-1);
    // The session key changes only on acceptance. A refusal leaves the key in force as it was.
    if (api == 0)
        adoptServerSessionKey(ctx, pending);
    setStatus(status, api);
    return receiptFrom(json);
}

// Mirrors receiptFrom: the members go first, then the record that holds them. Number members may
// be null here, as a receipt need not carry them.
void freeTovraLoginReceipt(TovraLoginReceipt *r)
{
    if (!r)
        return;
    for (CFTypeRef v : { CFTypeRef(r->serverTime), CFTypeRef(r->loginMessage),
             CFTypeRef(r->syncList), CFTypeRef(r->number15), CFTypeRef(r->switchboardAddress),
             CFTypeRef(r->switchboardToken), CFTypeRef(r->storage18), CFTypeRef(r->storage19),
             CFTypeRef(r->storage20), CFTypeRef(r->storage21), CFTypeRef(r->value22),
             CFTypeRef(r->value23), CFTypeRef(r->networkId), CFTypeRef(r->verifyInfo),
             CFTypeRef(r->userSettings), CFTypeRef(r->number28),
             CFTypeRef(r->directoryServerAddress), CFTypeRef(r->text30), CFTypeRef(r->ssoText32),
             CFTypeRef(r->ssoText33) })
        release(v);
    freeCounted(r);
}

// Seals bytes for the server under the key adopted at sign-in. It returns 1 or 0 instead of a
// status code. The output is cleared first, so after a failure the caller sees null and not an old
// pointer.
int tovraContextEncServerSessionBytes(TovraContext *ctx, CFDataRef in, CFDataRef *out)
{
    if (out)
        *out = nullptr;
    auto s = sessionFor(ctx, nullptr);
    const QByteArray plain = bytesOf(in);
    if (!s || !out || plain.isEmpty())
        return 0;
    const QByteArray key = serverKeyOf(*s);
    // Before a sign-in has set a server key there is nothing to encrypt with, and the call returns
    // 0.
    const QByteArray cipher
        = key.isEmpty() ? QByteArray() : cipherWithKey(plain, key, tovraBytesAad(s->appId, true));
    if (cipher.isEmpty())
        return 0;
    *out = newData(cipher);
    return 1;
}

// The counterpart for bytes from the server. It uses the downward label, so output of
// tovraContextEncServerSessionBytes does not open here.
int tovraContextDecServerSessionBytes(TovraContext *ctx, CFDataRef in, CFDataRef *out)
{
    if (out)
        *out = nullptr;
    auto s = sessionFor(ctx, nullptr);
    const QByteArray cipher = bytesOf(in);
    if (!s || !out || cipher.isEmpty())
        return 0;
    const QByteArray key = serverKeyOf(*s);
    if (key.isEmpty())
        return 0;
    // An empty plaintext cannot be told from a failure by the GCM layer; none is ever sealed.
    const QByteArray plain = decipherWithKey(cipher, key, tovraBytesAad(s->appId, false));
    if (plain.isEmpty())
        return 0;
    *out = newData(plain);
    return 1;
}

CFStringRef activeSessionGetUserProfileString(
    TovraSessionCtx *ctx, CFStringRef userIdClear, CFNumberRef profileTimeStamp, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString user = textOf(userIdClear);
    if (user.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // The timestamp travels as a JSON number, which holds whole numbers exactly up to 2^53.
    return sealedRequestString(*s,
        { { QStringLiteral("op"), QStringLiteral("getUserProfile") },
            { QStringLiteral("user"), normalisedName(user) },
            { QStringLiteral("modified"), double(numberOf(profileTimeStamp)) } },
        status);
}

// Turns a profile reply into a dictionary of texts and picture bytes that the caller must release.
// Status tells whether the reply could be read, and apiCode what the server answered, so a refusal
// can come with an OK status and a dictionary that may be empty. apiCode stays -1 if the reply
// cannot be opened.
CFDictionaryRef activeSessionProcessGetUserProfileResponse(
    TovraSessionCtx *ctx, CFDataRef reply, CFStringRef key, int *status, int *apiCode)
{
    Q_UNUSED(key)
    setStatus(apiCode, -1);
    QJsonObject json;
    auto s = openSessionReply(ctx, reply, status, &json);
    if (!s)
        return nullptr;
    const int api = json.value(QStringLiteral("api")).toInt(-1);
    setStatus(apiCode, api);
    const QJsonObject profile = json.value(QStringLiteral("profile")).toObject();
    qint64 number = 0;
    // All numbers are checked before the dictionary is created, so a bad one rejects the whole
    // reply and no half-filled result has to be released.
    for (const QJsonValue &value : profile) {
        if (value.isDouble() && !jsonInt64(value, &number)) {
            setStatus(status, TOVRA_STATUS_DECRYPT);
            return nullptr;
        }
    }
    setStatus(status, TOVRA_STATUS_OK);
    CFMutableDictionaryRef out = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (auto it = profile.constBegin(); it != profile.constEnd(); ++it) {
        CFStringRef k = newString(it.key());
        // The picture travels as Base64 and comes out as bytes; every other value is text.
        const bool isNumber = it.value().isDouble() && jsonInt64(it.value(), &number);
        // A number such as 42 comes out as the text "42". Booleans and nested values reach
        // newString empty.
        CFTypeRef v = it.key() == QLatin1String("profile_image")
            ? CFTypeRef(newData(unb64(it.value())))
            : CFTypeRef(newString(isNumber ? QString::number(number) : it.value().toString()));
        // A CF dictionary of this kind cannot take null, so such a pair is skipped. The dictionary
        // retains what it stores, so both local references are released either way.
        if (k && v)
            CFDictionarySetValue(out, k, v);
        release(k);
        release(v);
    }
    return out;
}

CFStringRef activeSessionSetUserProfileString(
    TovraSessionCtx *ctx, CFDataRef encryptedPicture, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    // The text names the blob it travels with, so that another picture cannot be swapped in.
    const QByteArray blob = bytesOf(encryptedPicture);
    QJsonObject request { { QStringLiteral("op"), QStringLiteral("setUserProfile") } };
    // The request carries either the reset mark or the picture's hash, never both. An empty
    // picture therefore asks the server to remove the current one.
    if (blob.isEmpty())
        request.insert(QStringLiteral("reset_image"), true);
    else
        request.insert(QStringLiteral("blob_hash"), hexOf(sha256(blob)));
    return sealedRequestString(*s, request, status);
}

// True only if the reply opens and carries API code 0. A missing code reads as -1 and counts as a
// refusal.
bool activeSessionProcessSetUserProfileResponse(TovraSessionCtx *ctx, CFDataRef reply, int *status)
{
    QJsonObject json;
    if (!openSessionReply(ctx, reply, status, &json))
        return false;
    // A refusal the reply carries is a failure of the call: there is no API code out here.
    const bool accepted = json.value(QStringLiteral("api")).toInt(-1) == 0;
    setStatus(status, accepted ? TOVRA_STATUS_OK : TOVRA_STATUS_UNKNOWN);
    return accepted;
}

CFStringRef activeSessionGetSelfQueryString(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    return sealedRequestString(
        *s, { { QStringLiteral("op"), QStringLiteral("getSelfInfo") } }, status);
}

CFStringRef activeSessionDefaultServerHeaderString(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    return sealedRequestString(*s, { { QStringLiteral("op"), QStringLiteral("header") } }, status);
}

// Takes no context, so finding the session is left to openSessionReply. The array holds plain
// records, not CF objects, and must be freed with freeTovraUserSelfArray: CFRelease alone would
// leak each device and its identities.
CFArrayRef tovraSelfQueryResult(CFDataRef reply, int *apiCode, int *status)
{
    setStatus(apiCode, -1);
    QJsonObject json;
    auto s = openSessionReply(nullptr, reply, status, &json);
    if (!s)
        return nullptr;
    setStatus(apiCode, json.value(QStringLiteral("api")).toInt(-1));
    const QJsonArray devices = json.value(QStringLiteral("devices")).toArray();
    qint64 lastLogin = 0;
    // Checked in a pass of its own so that no device records exist yet when a bad time rejects the
    // reply. There is no exemption for other types here: any last_login that jsonInt64 refuses is
    // an error.
    for (const QJsonValue &value : devices) {
        if (!jsonInt64(value.toObject().value(QStringLiteral("last_login")), &lastLogin)) {
            setStatus(status, TOVRA_STATUS_DECRYPT);
            return nullptr;
        }
    }
    setStatus(status, TOVRA_STATUS_OK);
    // Null callbacks make the array store bare pointers without retaining them. The CFType
    // callbacks would treat the records as CF objects and crash.
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    bool first = true;
    for (const QJsonValue &value : devices) {
        const QJsonObject d = value.toObject();
        auto *device = counted(new TovraUserSelfDevice {});
        device->appId = jsonString(d, "app_id");
        device->description = jsonString(d, "description");
        device->deviceType = jsonString(d, "device_type");
        device->deviceId = jsonString(d, "device_id");
        device->suspended = jsonInt(d, "suspended");
        jsonInt64(d.value(QStringLiteral("last_login")), &lastLogin); // checked above
        device->lastLogin = lastLogin;
        device->identities = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
        // Identities belong to the account, not to a device, so they are attached to the first
        // device only. With two devices and three identities, the first gets three and the second
        // an empty array. With no devices they are not returned at all.
        if (first) {
            for (const QJsonValue &idValue : json.value(QStringLiteral("identities")).toArray()) {
                const QJsonObject i = idValue.toObject();
                auto *identity = counted(new TovraUserSelfIdentity {});
                identity->value = jsonString(i, "value");
                identity->type = jsonInt(i, "type");
                identity->confirmed = jsonInt(i, "confirmed");
                CFArrayAppendValue(device->identities, identity);
            }
        }
        first = false;
        CFArrayAppendValue(out, device);
    }
    return out;
}

// Frees from the inside out: identity texts and records, then each device's members and record,
// then the outer array. The arrays do not own their elements, so each must be freed before the
// array that leads to it is gone.
void freeTovraUserSelfArray(CFArrayRef devices)
{
    if (!devices)
        return;
    for (CFIndex i = 0; i < CFArrayGetCount(devices); ++i) {
        auto *d = static_cast<TovraUserSelfDevice *>(
            const_cast<void *>(CFArrayGetValueAtIndex(devices, i)));
        if (!d)
            continue;
        for (CFIndex k = 0; d->identities && k < CFArrayGetCount(d->identities); ++k) {
            auto *id = static_cast<TovraUserSelfIdentity *>(
                const_cast<void *>(CFArrayGetValueAtIndex(d->identities, k)));
            release(id->value);
            freeCounted(id);
        }
        for (CFTypeRef v : { CFTypeRef(d->appId), CFTypeRef(d->description),
                 CFTypeRef(d->deviceType), CFTypeRef(d->deviceId), CFTypeRef(d->identities) })
            release(v);
        freeCounted(d);
    }
    // CFRelease does not accept null, which is why a null array was turned away at the top.
    CFRelease(devices);
}

} // extern "C"
