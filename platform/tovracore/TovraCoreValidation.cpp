// User validation: asks the server for the current record, devices and handed-out keys of users,
// and checks their signing keys against the ones the program expects.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>

using namespace tvc;

namespace {

// The pointer is borrowed from the session's map. Both callers hold s.mutex while they use it,
// because replacing or erasing the entry destroys the object.
ValidationCtx *findValidation(Session &s, CFStringRef handle)
{
    const auto it = s.validations.find(textOf(handle));
    return it == s.validations.end() ? nullptr : it->second.get();
}

// A new validation under handle, replacing one left behind by an earlier owner of the handle.
int beginValidation(TovraSessionCtx *ctx, CFStringRef handle, std::unique_ptr<ValidationCtx> v)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(ctx, &status);
    if (!s)
        return status;
    const QString key = textOf(handle);
    if (key.isEmpty())
        return TOVRA_STATUS_VALIDATION;
    v->nonce = hexOf(randomBytes(16));
    // The nonce goes out as "vid" and the reply must repeat it. An empty one must not be stored,
    // since a reply without "vid" reads as an empty string and would compare equal.
    if (v->nonce.isEmpty())
        return TOVRA_STATUS_INTERNAL;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    s->validations[key] = std::move(v);
    return TOVRA_STATUS_OK;
}

// The app id goes in twice: encrypted by encryptLocal, and as hex SHA-256, the form userOf
// compares with the session's own hash. The caller owns the returned app.
TovraAppStorage *deviceOf(Session &s, void *owner, const QJsonObject &d)
{
    const QString appId = d.value(QStringLiteral("app")).toString();
    if (appId.isEmpty())
        return nullptr;
    CFStringRef hash = newString(hexOf(sha256(appId.toUtf8())));
    CFDataRef idSec = newData(s.encryptLocal(appId.toUtf8()));
    CFDataRef chain = newData(unb64(d.value(QStringLiteral("chain"))));
    CFDataRef devId = newData(unb64(d.value(QStringLiteral("devid"))));
    CFDataRef sig = newData(unb64(d.value(QStringLiteral("sig"))));
    CFDataRef key = newData(unb64(d.value(QStringLiteral("key"))));
    TovraAppStorage *app = nullptr;
    initTovraApp(&app, owner, idSec, hash, chain, devId, sig, key, nullptr, nullptr, nullptr);
    // These are the references created above; a further CF value made for the call must join this
    // list or it leaks.
    for (CFTypeRef v : { CFTypeRef(hash), CFTypeRef(idSec), CFTypeRef(chain), CFTypeRef(devId),
             CFTypeRef(sig), CFTypeRef(key) })
        release(v);
    return app;
}

// The user record of one answer; null when it is malformed.
TovraUserStorage *userOf(Session &s, void *owner, const QJsonObject &u)
{
    const QByteArray signingKey = unb64(u.value(QStringLiteral("key")));
    if (signingKey.isEmpty() || !u.value(QStringLiteral("devices")).isArray())
        return nullptr;
    TovraUserStorage *user = userFromId(s, owner, u.value(QStringLiteral("id")).toString(), {});
    if (!user)
        return nullptr;
    user->signingKey = newData(signingKey);
    // Null callbacks mean the array neither retains nor releases its elements: each app appended
    // below is handed over as a bare pointer, and releasing the array alone would not free it.
    user->devices = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    for (const QJsonValue &v : u.value(QStringLiteral("devices")).toArray()) {
        TovraAppStorage *app = deviceOf(s, owner, v.toObject());
        if (!app) {
            TovraUserStorageFree(&user);
            return nullptr;
        }
        if (textOf(app->appIDHash) == s.appIdHash) {
            freeTovraAppStorage(app); // this device is never its own recipient
            continue;
        }
        CFArrayAppendValue(user->devices, app);
    }
    return user;
}

} // namespace

extern "C" {

// The context is filled before it is attached to the session, so a bad user or validator leaves a
// validation already under this handle as it was. Validators may be null or empty; then no keys
// are compared later.
int activeSessionBeginUserValidationUpdate(TovraSessionCtx *ctx, CFArrayRef users,
    CFArrayRef validators, CFStringRef handle, bool flag1, bool flag2, bool flag3)
{
    int status = TOVRA_STATUS_OK;
    auto s = sessionFor(ctx, &status);
    if (!s)
        return status;
    const CFIndex count = users ? CFArrayGetCount(users) : 0;
    if (count == 0)
        return TOVRA_STATUS_VALIDATION;
    auto v = std::make_unique<ValidationCtx>();
    for (CFIndex i = 0; i < count; ++i) {
        const auto *u = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(users, i));
        // Duplicates are kept and count towards the limit on results: a list of a, a, b allows up
        // to three.
        const QString id = normalisedName(userIdOf(*s, u));
        if (id.isEmpty())
            return TOVRA_STATUS_VALIDATION;
        v->userIds.append(id);
    }
    const CFIndex members = validators ? CFArrayGetCount(validators) : 0;
    for (CFIndex i = 0; i < members; ++i) {
        const auto *m
            = static_cast<const TovraUserValidatorMember *>(CFArrayGetValueAtIndex(validators, i));
        const QString id = m ? normalisedName(textOf(m->userId)) : QString();
        const QByteArray key = m ? bytesOf(m->signingKey) : QByteArray();
        if (id.isEmpty() || key.isEmpty())
            return TOVRA_STATUS_VALIDATION;
        // If a user id occurs twice, the later key replaces the earlier one.
        v->expectedKeys[id] = key;
    }
    v->flags[0] = flag1;
    v->flags[1] = flag2;
    v->flags[2] = flag3;
    return beginValidation(ctx, handle, std::move(v));
}

int activeSessionBeginUserValidationSearch(
    TovraSessionCtx *ctx, CFStringRef userName, CFNumberRef searchMode, CFStringRef handle)
{
    int status = TOVRA_STATUS_OK;
    if (!sessionFor(ctx, &status))
        return status;
    auto v = std::make_unique<ValidationCtx>();
    v->search = true;
    v->userName = normalisedName(textOf(userName));
    v->searchMode = numberOf(searchMode);
    if (v->userName.isEmpty())
        return TOVRA_STATUS_VALIDATION;
    return beginValidation(ctx, handle, std::move(v));
}

// Building the string does not use the validation up: it stays under its handle, with the same
// nonce, until a reply is accepted or the handle is begun again.
CFStringRef activeSessionGetUserValidationString(
    TovraSessionCtx *ctx, CFStringRef handle, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    const ValidationCtx *v = findValidation(*s, handle);
    if (!v) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request { { QStringLiteral("vid"), v->nonce } };
    if (v->search) {
        request.insert(QStringLiteral("op"), QStringLiteral("searchUser"));
        request.insert(QStringLiteral("name"), v->userName);
        request.insert(QStringLiteral("mode"), double(v->searchMode));
    } else {
        request.insert(QStringLiteral("op"), QStringLiteral("validateUsers"));
        request.insert(QStringLiteral("users"), QJsonArray::fromStringList(v->userIds));
        request.insert(
            QStringLiteral("flags"), QJsonArray { v->flags[0], v->flags[1], v->flags[2] });
    }
    return sealedRequestString(*s, request, status);
}

// The entire reply is checked before the session changes: a failure returns null, leaves apiCode
// at -1 and keeps the validation for another reply. On success the caller frees the array with
// freeTovraUserValidatorResultArray.
CFArrayRef tovraUserValidationResults(
    TovraSessionCtx *ctx, CFStringRef handle, CFDataRef reply, int *status, int *apiCode)
{
    setStatus(apiCode, -1);
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s->mutex);
    const ValidationCtx *v = findValidation(*s, handle);
    if (!v) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject json;
    if (!openReply(*s, bytesOf(reply), &json)
        || json.value(QStringLiteral("vid")).toString() != v->nonce) {
        // Neither a reply sealed for another device nor one to another request ends it.
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    // The server's code is passed on, not judged: a reply with a non-zero "api" and no "results"
    // still yields an empty array and an OK status. A missing or non-integer code reads as -1.
    const int api = json.value(QStringLiteral("api")).toInt(-1);
    const QJsonValue listed = json.value(QStringLiteral("results"));
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    // Frees the results gathered so far. The user of the entry in hand is not among them yet and
    // must be freed before this is called.
    auto fail = [&] {
        freeTovraUserValidatorResultArray(out);
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    };
    if (!listed.isUndefined() && !listed.isArray())
        return fail();
    const QJsonArray results = listed.toArray();
    if (!v->search && results.size() > v->userIds.size())
        return fail();
    std::map<QString, QByteArray> seenKeys;
    for (const QJsonValue &entry : results) {
        const QJsonObject r = entry.toObject();
        qint64 code = 0;
        // The result holds an int, so a code that changes when narrowed is refused: with a 32-bit
        // int, 4294967297 would turn into 1.
        if (!entry.isObject() || !jsonInt64(r.value(QStringLiteral("code")), &code)
            || code != int(code))
            return fail();
        TovraUserStorage *user = nullptr;
        const QJsonValue u = r.value(QStringLiteral("user"));
        if (u.isObject()) {
            user = userOf(*s, ctx, u.toObject());
            const QString id = user ? textOf(user->userIdClear) : QString();
            // Only the users asked for: a record of anyone else would be taken for one of them.
            if (!user || (v->search ? id != v->userName : !v->userIds.contains(id))) {
                TovraUserStorageFree(&user);
                return fail();
            }
            // Kept for after the loop, so that a later bad entry can fail the reply with
            // autoVerifyFailed unchanged. With two records for one user the last key counts.
            seenKeys[id] = bytesOf(user->signingKey);
        } else if (!u.isUndefined() && !u.isNull()) {
            return fail();
        }
        CFArrayAppendValue(out, counted(new TovraUserValidatorResult { user, int(code) }));
    }
    // A match clears the user's mark and a different key sets it; the results and the status stay
    // the same either way. A user without a record in this reply keeps the earlier mark.
    for (const auto &expected : v->expectedKeys) {
        const auto seen = seenKeys.find(expected.first);
        if (seen == seenKeys.end())
            continue;
        if (seen->second == expected.second)
            s->autoVerifyFailed.erase(expected.first);
        else
            s->autoVerifyFailed.insert(expected.first);
    }
    // This destroys the context v points to, so v must not be used below. It also makes the
    // validation single-use: a second reply for the handle ends in TOVRA_STATUS_VALIDATION.
    s->validations.erase(textOf(handle));
    setStatus(apiCode, api);
    setStatus(status, TOVRA_STATUS_OK);
    return out;
}

void freeTovraUserValidatorResultArray(CFArrayRef results)
{
    if (!results)
        return;
    for (CFIndex i = 0; i < CFArrayGetCount(results); ++i) {
        auto *r = static_cast<TovraUserValidatorResult *>(
            const_cast<void *>(CFArrayGetValueAtIndex(results, i)));
        if (!r)
            continue;
        // The user is reached through r, so it goes first; the CFRelease below frees no elements.
        TovraUserStorageFree(&r->user);
        freeCounted(r);
    }
    CFRelease(results);
}

} // extern "C"
