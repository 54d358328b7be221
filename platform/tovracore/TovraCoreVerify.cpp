// Verification video and verify info: the video is encrypted under a fresh data key; the key and
// the hash of the encrypted video travel as the "verify info", sealed with the account's remote
// storage key so that every device of the account reads it and the server, which stores and
// forwards it, does not.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonDocument>

using namespace tvc;

namespace {

constexpr int kVerifyInfoVersion = 1;
constexpr int kDataKeyLength = 32;
// Domain tags: the remote key also seals the conversation backup, whose blob must never pass for
// a verify info, and the video key must open nothing but the video.
const QByteArray kInfoAad = QByteArrayLiteral("tovra-verify-info");
const QByteArray kVideoAad = QByteArrayLiteral("tovra-verify-video");

struct VerifyInfo
{
    QByteArray key; // raw data key
    QString hash; // lower-case hex SHA-256 of the encrypted video
};

QByteArray infoJson(const VerifyInfo &info)
{
    return QJsonDocument(
        QJsonObject { { QStringLiteral("v"), kVerifyInfoVersion },
            { QStringLiteral("key"), b64(info.key) }, { QStringLiteral("hash"), info.hash } })
        .toJson(QJsonDocument::Compact);
}

bool parseInfo(const QByteArray &json, VerifyInfo *out)
{
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError
        || o.value(QStringLiteral("v")).toInt() != kVerifyInfoVersion)
        return false;
    VerifyInfo info { unb64(o.value(QStringLiteral("key"))),
        o.value(QStringLiteral("hash")).toString() };
    if (info.key.size() != kDataKeyLength || info.hash.size() != 64)
        return false;
    *out = info;
    return true;
}

QByteArray sealInfo(const Session &s, const VerifyInfo &info)
{
    QByteArray json = infoJson(info);
    const QByteArray sealed = cipherWithKey(json, s.remoteKey(), kInfoAad);
    json.fill('\0');
    return sealed;
}

bool openInfo(const Session &s, const QByteArray &sealed, VerifyInfo *out)
{
    QByteArray json = decipherWithKey(sealed, s.remoteKey(), kInfoAad);
    const bool ok = !json.isEmpty() && parseInfo(json, out);
    json.fill('\0');
    return ok;
}

// The process-wide default verify info: made by encVerificationData (possibly before any session
// exists, as in provisioning) or installed from another device; sealed lazily for the account of
// the session that asks, and forgotten when the active session ends.
std::mutex g_defaultMutex;
VerifyInfo g_default;
std::weak_ptr<Session> g_sealedFor;
QByteArray g_sealed;

void replaceDefault(
    const VerifyInfo &info, const std::shared_ptr<Session> &sealedFor, const QByteArray &sealed)
{
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    g_default.key.fill('\0');
    g_default = info;
    g_sealedFor = sealedFor;
    g_sealed = sealed;
}

// The default sealed for s; empty when there is no default.
QByteArray defaultSealedFor(const std::shared_ptr<Session> &s, VerifyInfo *plain = nullptr)
{
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    if (!s || g_default.key.isEmpty())
        return QByteArray();
    if (g_sealed.isEmpty() || g_sealedFor.lock() != s) {
        g_sealed = sealInfo(*s, g_default);
        g_sealedFor = s;
    }
    if (plain)
        *plain = g_default;
    return g_sealed;
}

bool sessionInfo(TovraContext *actx, VerifyInfo *out)
{
    auto s = sessionFor(actx, nullptr);
    if (!s)
        return false;
    QByteArray sealed;
    {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        sealed = s->verifyInfo;
    }
    return !sealed.isEmpty() && openInfo(*s, sealed, out);
}

} // namespace

namespace tvc {

void forgetDefaultVerifyInfo()
{
    replaceDefault(VerifyInfo(), nullptr, QByteArray());
}

} // namespace tvc

extern "C" {

int encVerificationData(CFDataRef data, CFDataRef *out, void *reserved)
{
    Q_UNUSED(reserved)
    if (!out)
        return TOVRA_STATUS_VALIDATION;
    *out = nullptr;
    const QByteArray plain = bytesOf(data);
    if (plain.isEmpty())
        return TOVRA_STATUS_VALIDATION;
    VerifyInfo info { randomBytes(kDataKeyLength), QString() };
    const QByteArray cipher = cipherWithKey(plain, rawKeyToCipherKey(info.key), kVideoAad);
    if (info.key.size() != kDataKeyLength || cipher.isEmpty()) {
        info.key.fill('\0');
        return TOVRA_STATUS_INTERNAL;
    }
    info.hash = hexOf(sha256(cipher));
    replaceDefault(info, nullptr, QByteArray());
    info.key.fill('\0');
    *out = newData(cipher);
    return TOVRA_STATUS_OK;
}

CFStringRef activeSessionGetVerificationDataString(
    TovraSessionCtx *ctx, CFStringRef userId, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString id = normalisedName(textOf(userId));
    if (id.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    return sealedRequestString(*s,
        { { QStringLiteral("op"), QStringLiteral("getVerificationData") },
            { QStringLiteral("user"), id } },
        status);
}

void getVerificationDataResult(
    CFDataRef key, CFDataRef reply, TovraVerificationData **out, int *status)
{
    if (out)
        *out = nullptr;
    const QByteArray rawKey = bytesOf(key);
    if (!out || rawKey.size() != kDataKeyLength || !reply) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return;
    }
    auto s = sessionFor(nullptr, status);
    if (!s)
        return;
    QJsonObject json;
    if (!openReply(*s, bytesOf(reply), &json)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return;
    }
    if (json.value(QStringLiteral("api")).toInt(-1) != 0) {
        setStatus(status, TOVRA_STATUS_UNKNOWN);
        return;
    }
    const QByteArray blob = unb64(json.value(QStringLiteral("blob")));
    QByteArray video = decipherWithKey(blob, rawKeyToCipherKey(rawKey), kVideoAad);
    if (video.isEmpty()) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return;
    }
    auto *record = counted(new TovraVerificationData);
    record->data = newData(video);
    record->version = json.value(QStringLiteral("version")).toInt(1);
    record->hash = newString(hexOf(sha256(blob)));
    *out = record;
    setStatus(status, TOVRA_STATUS_OK);
}

void freeVerificationData(TovraVerificationData *data)
{
    if (!data)
        return;
    release(data->data);
    release(data->hash);
    freeCounted(data);
}

CFStringRef activeSessionSetVerificationDataString(
    TovraSessionCtx *ctx, CFDataRef encryptedVideo, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QByteArray blob = bytesOf(encryptedVideo);
    VerifyInfo info;
    const QByteArray sealed = defaultSealedFor(s, &info);
    // The server hands this info to the account's other devices: it must describe this video.
    if (blob.isEmpty() || sealed.isEmpty() || info.hash != hexOf(sha256(blob))) {
        info.key.fill('\0');
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    info.key.fill('\0');
    return sealedRequestString(*s,
        { { QStringLiteral("op"), QStringLiteral("setVerificationData") },
            { QStringLiteral("blob_hash"), info.hash }, { QStringLiteral("vinfo"), b64(sealed) } },
        status);
}

CFDataRef tovraVerifyGetDefaultInfo(void)
{
    return newData(defaultSealedFor(activeSession()));
}

int tovraContextCommitVerifyInfo(TovraContext *actx)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(actx, &status);
    if (!s)
        return status;
    const QByteArray sealed = defaultSealedFor(s);
    if (sealed.isEmpty())
        return TOVRA_STATUS_VALIDATION;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    s->verifyInfo = sealed;
    return TOVRA_STATUS_OK;
}

int tovraContextVerifySetVInfo(TovraContext *actx, CFStringRef videoInfoText)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(actx, &status);
    if (!s)
        return status;
    const QByteArray sealed = QByteArray::fromBase64(textOf(videoInfoText).toLatin1());
    VerifyInfo info;
    if (sealed.isEmpty() || !openInfo(*s, sealed, &info))
        return TOVRA_STATUS_DECRYPT;
    {
        std::lock_guard<std::recursive_mutex> lock(s->mutex);
        s->verifyInfo = sealed;
    }
    replaceDefault(info, s, sealed);
    info.key.fill('\0');
    return TOVRA_STATUS_OK;
}

CFStringRef tovraContextVerifyGetDataHashFromInfo(TovraContext *actx)
{
    VerifyInfo info;
    if (!sessionInfo(actx, &info))
        return nullptr;
    info.key.fill('\0');
    return newString(info.hash);
}

CFDataRef tovraContextVerifyGetDataKeyFromInfo(TovraContext *actx)
{
    VerifyInfo info;
    if (!sessionInfo(actx, &info))
        return nullptr;
    CFDataRef key = newData(info.key);
    info.key.fill('\0');
    return key;
}

int activeSessionProcessIntResponse(CFDataRef reply, int *status)
{
    QJsonObject json;
    auto s = openSessionReply(nullptr, reply, status, &json);
    if (!s)
        return -1;
    const int api = json.value(QStringLiteral("api")).toInt(-1);
    setStatus(status, api == 0 ? TOVRA_STATUS_OK : TOVRA_STATUS_UNKNOWN);
    return api;
}

} // extern "C"
