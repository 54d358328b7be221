// User storages, device records, aliases, signing keys and conversation ids.

#include "platform/tovracore/TovraCoreInternal.h"

using namespace tvc;

namespace {

// Every pointer field starts null, so TovraUserStorageFree can take the record at any stage of
// filling. owner is a plain pointer, neither retained here nor released by the free function.
TovraUserStorage *newUser(void *owner)
{
    auto *u = counted(new TovraUserStorage);
    *u = TovraUserStorage {};
    u->owner = owner;
    u->verified = -1;
    return u;
}

} // namespace

namespace tvc {

// A record for a user id in clear, with its fields sealed for this device.
TovraUserStorage *userFromId(Session &s, void *owner, const QString &userId, const QString &name)
{
    // The id is normalised before it is stored, sealed and hashed, so " USER1 " and "user1" make
    // records with the same id and hash. A blank id gives null.
    const QString id = normalisedName(userId);
    if (id.isEmpty())
        return nullptr;
    const QString shown = name.isEmpty() ? id : name;
    TovraUserStorage *u = newUser(owner);
    u->userIdClear = newString(id);
    u->userIDSec = newData(s.encryptLocal(id.toUtf8()));
    u->userIDHash = newString(userHash(id));
    u->userNameSec = newData(s.encryptLocal(shown.toUtf8()));
    u->userAlias = newData(s.encryptLocal(shown.toUtf8()));
    // userHash normalises its input, so a shown name that differs from the id just in case or
    // outer spaces gets the same hash as the id.
    u->userAliasHash = newString(userHash(shown));
    // newData turns an empty sealing result into null. The half-filled record is then freed
    // through the normal path, as release() skips null fields.
    if (!u->userIDSec || !u->userNameSec) {
        TovraUserStorageFree(&u);
        return nullptr;
    }
    return u;
}

// The clear id is preferred, which spares a decryption. Empty means a null user or an id that
// could not be recovered; callers that must tell these apart test u themselves.
QString userIdOf(Session &s, const TovraUserStorage *u)
{
    if (!u)
        return QString();
    const QString clear = textOf(u->userIdClear);
    if (!clear.isEmpty())
        return clear;
    return QString::fromUtf8(s.decryptLocal(bytesOf(u->userIDSec)));
}

} // namespace tvc

extern "C" {

// The record takes its own reference to each CF argument, so the caller still has to release its
// own. Mind the order: transientData4 comes before transientData3, and both have the same type, so
// the compiler will not notice a swap.
int initTovraApp(TovraAppStorage **out, void *owner, CFDataRef appIDSec, CFStringRef appIDHash,
    CFDataRef pubKey, CFDataRef pubKey2, CFDataRef ecSigningKeySig, CFDataRef transientData1,
    CFDataRef transientData2, CFDataRef transientData4, CFDataRef transientData3)
{
    if (!out)
        return TOVRA_STATUS_VALIDATION;
    auto *app = counted(new TovraAppStorage);
    *app = TovraAppStorage {};
    app->owner = owner;
    app->appIDSec = static_cast<CFDataRef>(retained(appIDSec));
    app->appIDHash = static_cast<CFStringRef>(retained(appIDHash));
    app->pubKey = static_cast<CFDataRef>(retained(pubKey));
    app->pubKey2 = static_cast<CFDataRef>(retained(pubKey2));
    app->ecSigningKeySig = static_cast<CFDataRef>(retained(ecSigningKeySig));
    app->transientData1 = static_cast<CFDataRef>(retained(transientData1));
    app->transientData2 = static_cast<CFDataRef>(retained(transientData2));
    app->transientData4 = static_cast<CFDataRef>(retained(transientData4));
    app->transientData3 = static_cast<CFDataRef>(retained(transientData3));
    *out = app;
    return TOVRA_STATUS_OK;
}

int intFromNumber(CFNumberRef number)
{
    return int(numberOf(number));
}

// Takes the pointer by value, so the caller's copy dangles afterwards, unlike
// TovraUserStorageFree, which sets it to null.
void freeTovraAppStorage(TovraAppStorage *app)
{
    if (!app)
        return;
    for (CFTypeRef v : { CFTypeRef(app->appIDHash), CFTypeRef(app->appIDSec),
             CFTypeRef(app->pubKey), CFTypeRef(app->pubKey2), CFTypeRef(app->ecSigningKeySig),
             CFTypeRef(app->transientData1), CFTypeRef(app->transientData2),
             CFTypeRef(app->transientData4), CFTypeRef(app->transientData3) })
        release(v);
    freeCounted(app);
}

void TovraUserStorageFree(TovraUserStorage **user)
{
    if (!user || !*user)
        return;
    TovraUserStorage *u = *user;
    // The user owns its device records, but the array, as activeSessionGetSelfUser makes it, has
    // no callbacks and would not free them. They must be freed first, while the array can still be
    // read.
    if (u->devices) {
        for (CFIndex i = 0; i < CFArrayGetCount(u->devices); ++i)
            freeTovraAppStorage(static_cast<TovraAppStorage *>(
                const_cast<void *>(CFArrayGetValueAtIndex(u->devices, i))));
        CFRelease(u->devices);
    }
    for (CFTypeRef v : { CFTypeRef(u->userIDSec), CFTypeRef(u->userIDHash), CFTypeRef(u->userAlias),
             CFTypeRef(u->userAliasHash), CFTypeRef(u->userNameSec), CFTypeRef(u->signingKey),
             CFTypeRef(u->uspsSec), CFTypeRef(u->customName), CFTypeRef(u->userIdClear) })
        release(v);
    freeCounted(u);
    *user = nullptr;
}

// Frees the records as well as the array, so nobody else may keep using either, even through
// another reference to the array.
void TovraUserStorageFreeArray(CFArrayRef users)
{
    if (!users)
        return;
    for (CFIndex i = 0; i < CFArrayGetCount(users); ++i) {
        auto *u
            = static_cast<TovraUserStorage *>(const_cast<void *>(CFArrayGetValueAtIndex(users, i)));
        // Sets just the local copy to null; the array still holds the old address until it is
        // released below.
        TovraUserStorageFree(&u);
    }
    CFRelease(users);
}

TovraUserStorage *activeSessionCreateUserWithUsername(
    TovraSessionCtx *ctx, CFStringRef name, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    // The one name serves as both id and shown name, already normalised, so its original case is
    // lost. A null or blank name ends as a null record with the validation status.
    const QString n = normalisedName(textOf(name));
    TovraUserStorage *u = userFromId(*s, ctx, n, n);
    setStatus(status, u ? TOVRA_STATUS_OK : TOVRA_STATUS_VALIDATION);
    return u;
}

TovraUserStorage *getTovraUserStorageWithUserID(TovraContext *ctx, CFStringRef userId, int *status)
{
    // An id and a username are treated alike: the text is normalised and becomes the id.
    return activeSessionCreateUserWithUsername(ctx, userId, status);
}

TovraUserStorage *activeSessionImportUserStorage(TovraSessionCtx *ctx, CFStringRef userIdClear,
    CFDataRef userIDSec, CFDataRef userAlias, CFDataRef userNameSec, CFStringRef userAliasHash,
    CFDataRef userSigningKey, CFDataRef uspsSec, void *reserved, int networkFlag,
    CFStringRef customName, int *status)
{
    Q_UNUSED(reserved)
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    // The clear id wins; the sealed one is decrypted just when the clear one is blank. With
    // neither there is nothing to hash, and the import fails before a record is made.
    QString id = normalisedName(textOf(userIdClear));
    if (id.isEmpty())
        id = QString::fromUtf8(s->decryptLocal(bytesOf(userIDSec)));
    if (id.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    TovraUserStorage *u = newUser(ctx);
    u->userIdClear = newString(id);
    // A sealed id that was passed in is kept as it is; otherwise the id is sealed now.
    u->userIDSec = userIDSec ? static_cast<CFDataRef>(retained(userIDSec))
                             : newData(s->encryptLocal(id.toUtf8()));
    // The id hash is computed here and not taken from the caller, whereas the alias hash below is
    // stored as given.
    u->userIDHash = newString(userHash(id));
    // From here on a null argument simply leaves its field null. verified keeps the -1 set by
    // newUser: importing stored fields verifies nothing.
    u->userAlias = static_cast<CFDataRef>(retained(userAlias));
    u->userNameSec = static_cast<CFDataRef>(retained(userNameSec));
    u->userAliasHash = static_cast<CFStringRef>(retained(userAliasHash));
    u->signingKey = static_cast<CFDataRef>(retained(userSigningKey));
    u->uspsSec = static_cast<CFDataRef>(retained(uspsSec));
    u->customName = static_cast<CFStringRef>(retained(customName));
    u->networkFlag = networkFlag;
    setStatus(status, TOVRA_STATUS_OK);
    return u;
}

TovraUserInternal *activeSessionDecodeUser(
    TovraSessionCtx *ctx, const TovraUserStorage *user, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString id = userIdOf(*s, user);
    if (id.isEmpty()) {
        // A missing user is the caller's mistake; a user whose id comes out empty is reported as a
        // decryption failure. Returning here also means user is not null where it is dereferenced
        // below.
        setStatus(status, user ? TOVRA_STATUS_DECRYPT : TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // The name falls back from the sealed user name to the sealed alias and then to the id, so a
    // decoded record has a non-empty name even when neither can be decrypted.
    QString name = QString::fromUtf8(s->decryptLocal(bytesOf(user->userNameSec)));
    if (name.isEmpty())
        name = QString::fromUtf8(s->decryptLocal(bytesOf(user->userAlias)));
    if (name.isEmpty())
        name = id;
    auto *decoded = counted(new TovraUserInternal);
    decoded->userId = newString(id);
    decoded->userIDHash = newString(userHash(id));
    decoded->userName = newString(name);
    setStatus(status, TOVRA_STATUS_OK);
    return decoded;
}

// The strings belong to the record: a caller that needs one for longer must retain it before this
// call.
void TovraUserInternalFree(TovraUserInternal *record)
{
    if (!record)
        return;
    release(record->userId);
    release(record->userIDHash);
    release(record->userName);
    freeCounted(record);
}

CFStringRef activeSessionGetSecureAlias(TovraSessionCtx *ctx, int *status, CFStringRef name)
{
    // The session has to exist but takes no part in the hash, so a name has the same alias in
    // every session.
    if (!sessionFor(ctx, status))
        return nullptr;
    const QString alias = userHash(textOf(name));
    setStatus(status, alias.isEmpty() ? TOVRA_STATUS_VALIDATION : TOVRA_STATUS_OK);
    return newString(alias);
}

CFStringRef activeSessionGetUpdatedSecureAlias(
    TovraSessionCtx *ctx, CFStringRef newName, CFStringRef userIdClear)
{
    // The user id is just required to be present; the alias depends on the new name alone.
    if (!sessionFor(ctx, nullptr) || textOf(userIdClear).isEmpty())
        return nullptr;
    return newString(userHash(textOf(newName)));
}

CFDataRef activeSessionGetUserSigningKey(
    TovraSessionCtx *ctx, const TovraUserStorage *user, int *status)
{
    if (!sessionFor(ctx, status))
        return nullptr;
    // A null user and a user without a signing key are both reported as a missing key. The caller
    // gets a new CFData to release, not the record's own reference.
    const QByteArray key = user ? bytesOf(user->signingKey) : QByteArray();
    setStatus(status, key.isEmpty() ? TOVRA_STATUS_KEY_MISSING : TOVRA_STATUS_OK);
    return newData(key);
}

CFDataRef activeSessionGetUserSigningKeyHash(
    TovraSessionCtx *ctx, const TovraUserStorage *user, int *status)
{
    if (!sessionFor(ctx, status))
        return nullptr;
    const QByteArray key = user ? bytesOf(user->signingKey) : QByteArray();
    setStatus(status, key.isEmpty() ? TOVRA_STATUS_KEY_MISSING : TOVRA_STATUS_OK);
    // For a missing key the hash is empty too, as sha256 refuses empty input, so the result is
    // null in step with the status.
    return newData(publicKeyHash(key));
}

TovraUserStorage *activeSessionGetSelfUser(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    // Held to the end, so that the name, keys and device fields describe one state of the session.
    // The mutex is recursive: a session method called below may lock it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    TovraUserStorage *u = userFromId(*s, ctx, s->userName, s->userName);
    if (!u) {
        setStatus(status, TOVRA_STATUS_INTERNAL);
        return nullptr;
    }
    u->signingKey = newData(s->signingPublicKey());
    u->verified = 2;
    CFStringRef appIdHash = newString(s->appIdHash);
    CFDataRef appIdSec = newData(s->encryptLocal(s->appId.toUtf8()));
    CFDataRef chain = newData(s->chainBytes());
    CFDataRef devId = newData(s->deviceId());
    CFDataRef sig = newData(s->nodeSignature());
    TovraAppStorage *app = nullptr;
    // The chain bytes go in as pubKey and the device id as pubKey2. The status can be ignored
    // because the one failure is a null out pointer, so app is set.
    initTovraApp(
        &app, ctx, appIdSec, appIdHash, chain, devId, sig, nullptr, nullptr, nullptr, nullptr);
    // initTovraApp has taken its own references; without these releases each call would leak five
    // values.
    for (CFTypeRef v : { CFTypeRef(appIdHash), CFTypeRef(appIdSec), CFTypeRef(chain),
             CFTypeRef(devId), CFTypeRef(sig) })
        release(v);
    app->verified = 1;
    // Null callbacks make the array hold bare pointers, which is needed as the records are not CF
    // objects and cannot be retained. TovraUserStorageFree later frees app along with the user.
    u->devices = CFArrayCreateMutable(kCFAllocatorDefault, 1, nullptr);
    CFArrayAppendValue(u->devices, app);
    setStatus(status, TOVRA_STATUS_OK);
    return u;
}

CFStringRef activeSessionGenerateVGroupID(
    TovraSessionCtx *ctx, CFArrayRef users, bool isRoom, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const CFIndex count = users ? CFArrayGetCount(users) : 0;
    // A room gets a random id even when users are given; the list is then not looked at. 16 random
    // bytes become 32 hex digits after the prefix letter, and two calls give different ids.
    if (isRoom || count == 0) {
        const QByteArray random = randomBytes(16);
        setStatus(status, random.size() == 16 ? TOVRA_STATUS_OK : TOVRA_STATUS_INTERNAL);
        return newString((isRoom ? QStringLiteral("S") : QStringLiteral("G")) + hexOf(random));
    }
    const auto *peer = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(users, 0));
    // The stored hash is used when there is one; otherwise it is worked out from the peer's id,
    // which may need a decryption.
    QString peerHash = peer ? textOf(peer->userIDHash) : QString();
    if (peer && peerHash.isEmpty())
        peerHash = userHash(userIdOf(*s, peer));
    // Outside rooms exactly one peer is accepted: two or more users, or a peer with no usable
    // hash, fail validation.
    if (count != 1 || peerHash.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    // Sorting makes the id independent of who asks: with hashes "a1" and "b2" both sides digest
    // "1:1a1b2" and reach the same 64 hex digits without exchanging anything. Changing the order
    // or the prefix would change the id of existing conversations.
    QStringList pair { s->userHash, peerHash };
    pair.sort();
    setStatus(status, TOVRA_STATUS_OK);
    // Lower-case hex never starts with "S" or "G", so one-to-one ids never look like rooms.
    return newString(hexOf(sha256("1:1" + pair.join(QString()).toLatin1())));
}

} // extern "C"
