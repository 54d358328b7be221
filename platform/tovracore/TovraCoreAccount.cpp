// Request texts and reply readers of the account's security (devices, linked identities,
// two-factor authentication, termination) and of network membership. Every text is a session
// request sealed under the server session key.

#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

using namespace tvc;

namespace {

// Starts each request object built here: op("joinNetwork") yields {"op":"joinNetwork"}, and the
// builders insert their other fields beside that key before sealing.
QJsonObject op(const char *name)
{
    return { { QStringLiteral("op"), QString::fromLatin1(name) } };
}

// The non-empty texts of a CF string array, in order.
QJsonArray textsOf(CFArrayRef array)
{
    // A null array gives an empty list, so callers test the result for emptiness rather than the
    // pointer. Skipped entries leave no gap: "a", "", a number, "b" becomes ["a","b"], so
    // positions in the output need not match those in the input.
    QJsonArray out;
    const CFIndex count = array ? CFArrayGetCount(array) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const auto value = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, i));
        // CF arrays are untyped, so the type ID has to be checked before the cast to CFStringRef
        // on the next step.
        if (!value || CFGetTypeID(value) != CFStringGetTypeID())
            continue;
        const QString text = textOf(static_cast<CFStringRef>(value));
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

// Builds a record the caller owns and must hand to freeNetworkInvite. Run isNetwork on the object
// first: toInt() turns a version that is missing or beyond 32 bits into 0 without any sign.
TovraNetworkInvite *inviteFrom(const QJsonObject &n)
{
    auto *invite = counted(new TovraNetworkInvite {});
    invite->networkId = newString(n.value(QStringLiteral("id")).toString());
    invite->name = newString(n.value(QStringLiteral("name")).toString());
    invite->version = newNumber32(n.value(QStringLiteral("version")).toInt());
    invite->image = newString(n.value(QStringLiteral("image")).toString());
    // Created even when "admins" is missing or not an array, in which case the invite carries an
    // empty list.
    CFMutableArrayRef admins = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QJsonValue &admin : n.value(QStringLiteral("admins")).toArray()) {
        CFStringRef text = newString(admin.toString());
        // An array with kCFTypeArrayCallBacks retains what is appended and cannot take null, hence
        // the test. The local reference is released afterwards, leaving the array as the holder of
        // the string.
        if (text)
            CFArrayAppendValue(admins, text);
        release(text);
    }
    invite->admins = admins;
    return invite;
}

// A network record is an object with a non-empty id whose version fits 32 bits.
bool isNetwork(const QJsonValue &value)
{
    // toObject() on a value of another type returns an empty object, so these reads are harmless
    // before isObject() is tested below.
    const QJsonObject n = value.toObject();
    const QJsonValue version = n.value(QStringLiteral("version"));
    qint64 number = 0;
    // The version is read as 64 bits and then range-checked, so 2147483648 is refused instead of
    // being narrowed. The order matters too: number is compared only once jsonInt64 has succeeded.
    return value.isObject() && !n.value(QStringLiteral("id")).toString().isEmpty()
        && jsonInt64(version, &number) && number >= INT32_MIN && number <= INT32_MAX;
}

// Yields -1 when "api" is missing or is not a whole number that fits an int, so {"api":"0"} also
// gives -1. The default must not be 0, which the invites reader takes as success.
int replyApi(const QJsonObject &json)
{
    return json.value(QStringLiteral("api")).toInt(-1);
}

} // namespace

extern "C" {

// ---- Network membership ----

CFStringRef activeSessionGetNetworkInfoString(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    return s ? sealedRequestString(*s, op("getNetworkInfo"), status) : nullptr;
}

// A null return has two meanings, told apart by status: with TOVRA_STATUS_OK the reply simply
// names no network, otherwise the reply could not be read. A non-zero api code is passed on
// through apiCode and does not change status here.
TovraNetworkInvite *activeSessionGetNetworkInfoResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)
{
    // Set before opening, so a reply that fails to open leaves -1 rather than the caller's old
    // value.
    setStatus(apiCode, -1);
    QJsonObject json;
    if (!openSessionReply(ctx, reply, status, &json))
        return nullptr;
    setStatus(apiCode, replyApi(json));
    const QJsonValue network = json.value(QStringLiteral("network"));
    // Missing and null both count as "no network". Anything else must be a full record: a string,
    // or an object with an empty id, rejects the reply.
    if (!network.isUndefined() && !network.isNull() && !isNetwork(network)) {
        setStatus(status, TOVRA_STATUS_DECRYPT);
        return nullptr;
    }
    setStatus(status, TOVRA_STATUS_OK);
    return network.isObject() ? inviteFrom(network.toObject()) : nullptr;
}

CFStringRef activeSessionGetNetworkInvitesString(TovraSessionCtx *ctx, int *status)
{
    auto s = sessionFor(ctx, status);
    return s ? sealedRequestString(*s, op("getNetworkInvites"), status) : nullptr;
}

CFArrayRef activeSessionGetNetworkInvitesResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)
{
    setStatus(apiCode, -1);
    QJsonObject json;
    if (!openSessionReply(ctx, reply, status, &json))
        return nullptr;
    const int api = replyApi(json);
    setStatus(apiCode, api);
    // The caller judges this reply by the status alone: a refusal must not read as "no invites".
    if (api != 0) {
        setStatus(status, TOVRA_STATUS_UNKNOWN);
        return nullptr;
    }
    const QJsonArray invites = json.value(QStringLiteral("invites")).toArray();
    // All records are checked before the first one is built, so one bad entry rejects the whole
    // reply and there are no half-built invites to free on that path.
    for (const QJsonValue &value : invites) {
        if (!isNetwork(value)) {
            setStatus(status, TOVRA_STATUS_DECRYPT);
            return nullptr;
        }
    }
    setStatus(status, TOVRA_STATUS_OK);
    // Null callbacks because the elements are plain structs, not CF objects. The array neither
    // retains nor releases them, so its owner must use freeNetworkInviteArray; CFRelease alone
    // would leak each invite.
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    for (const QJsonValue &value : invites)
        CFArrayAppendValue(out, inviteFrom(value.toObject()));
    return out;
}

void freeNetworkInvite(TovraNetworkInvite *invite)
{
    if (!invite)
        return;
    // The casts give the differently typed fields one common type, which the braced list needs.
    // Releasing admins also drops the array's hold on its strings. The struct goes last, since the
    // fields are read from it.
    for (CFTypeRef v : { CFTypeRef(invite->networkId), CFTypeRef(invite->name),
             CFTypeRef(invite->version), CFTypeRef(invite->image), CFTypeRef(invite->admins) })
        release(v);
    freeCounted(invite);
}

// Frees the elements before the array, because their pointers can be reached only through it.
void freeNetworkInviteArray(CFArrayRef invites)
{
    if (!invites)
        return;
    for (CFIndex i = 0; i < CFArrayGetCount(invites); ++i)
        freeNetworkInvite(static_cast<TovraNetworkInvite *>(
            const_cast<void *>(CFArrayGetValueAtIndex(invites, i))));
    CFRelease(invites);
}

// Only the network id is required. A null or empty ids array is still sent, as an empty "ids"
// list.
CFStringRef activeSessionJoinNetworkString(
    TovraSessionCtx *ctx, CFStringRef networkId, CFArrayRef ids, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString id = textOf(networkId);
    if (id.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request = op("joinNetwork");
    request.insert(QStringLiteral("network_id"), id);
    request.insert(QStringLiteral("ids"), textsOf(ids));
    return sealedRequestString(*s, request, status);
}

CFStringRef activeSessionRefuseNetworkString(TovraSessionCtx *ctx, CFArrayRef ids, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QJsonArray list = textsOf(ids);
    // Tests the filtered list, so an array holding nothing but empty strings or non-strings is
    // refused just like a null one.
    if (list.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request = op("refuseNetwork");
    request.insert(QStringLiteral("ids"), list);
    return sealedRequestString(*s, request, status);
}

CFStringRef activeSessionInviteUsersString(
    TovraSessionCtx *ctx, CFArrayRef phones, CFArrayRef emails, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QJsonArray phoneList = textsOf(phones);
    const QJsonArray emailList = textsOf(emails);
    // One kind of contact is enough. Both keys are sent regardless, the unused one as an empty
    // list.
    if (phoneList.isEmpty() && emailList.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request = op("inviteUsers");
    request.insert(QStringLiteral("phones"), phoneList);
    request.insert(QStringLiteral("emails"), emailList);
    return sealedRequestString(*s, request, status);
}

// ---- Account security ----

CFStringRef activeSessionIDConnectString(
    TovraSessionCtx *ctx, CFStringRef value, int type, int remove, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString text = textOf(value);
    // Only types 1 and 2 are let through; any other number fails validation before a request is
    // sealed.
    if (text.isEmpty() || (type != 1 && type != 2)) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request = op("idConnect");
    request.insert(QStringLiteral("value"), text);
    request.insert(QStringLiteral("type"), type);
    // Sent as a JSON boolean, so any non-zero remove, such as 5, becomes true.
    request.insert(QStringLiteral("remove"), remove != 0);
    return sealedRequestString(*s, request, status);
}

CFStringRef activeSessionIDConnectVerifyString(
    TovraSessionCtx *ctx, CFStringRef value, CFStringRef code, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString text = textOf(value);
    const QString codeText = textOf(code);
    if (text.isEmpty() || codeText.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request = op("idVerify");
    request.insert(QStringLiteral("value"), text);
    request.insert(QStringLiteral("code"), codeText);
    return sealedRequestString(*s, request, status);
}

// Folds everything into one number: 9 if the reply does not open, -1 if it opens without a usable
// "api", otherwise the server's code. The detailed status stays in a local and is not reported.
int tovraIDConnectResult(CFDataRef reply)
{
    int status = 0;
    QJsonObject json;
    if (!openSessionReply(nullptr, reply, &status, &json))
        return 9; // validation error: a reply that does not open is no answer
    return replyApi(json);
}

CFStringRef activeSessionSuspendAccountString(
    TovraSessionCtx *ctx, CFDataRef keyBlob, CFStringRef password, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QByteArray proof = bytesOf(keyBlob);
    // Both the key blob and the password must be non-empty, though only the blob enters the
    // request, base64-encoded as "proof".
    if (proof.isEmpty() || textOf(password).isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request = op("terminateAccount");
    request.insert(QStringLiteral("proof"), b64(proof));
    return sealedRequestString(*s, request, status);
}

CFStringRef activeSessionSuspendDeviceString(TovraSessionCtx *ctx, CFStringRef appId, int *status)
{
    auto s = sessionFor(ctx, status);
    if (!s)
        return nullptr;
    const QString id = textOf(appId);
    if (id.isEmpty()) {
        setStatus(status, TOVRA_STATUS_VALIDATION);
        return nullptr;
    }
    QJsonObject request = op("suspendDevice");
    request.insert(QStringLiteral("app_id"), id);
    return sealedRequestString(*s, request, status);
}

// Returns -1 both for a reply that does not open and for one without a usable "api". Status
// separates them, as it is set to TOVRA_STATUS_OK only after opening succeeds.
int tovraSuspendDeviceResult(CFDataRef reply, int *status)
{
    QJsonObject json;
    if (!openSessionReply(nullptr, reply, status, &json))
        return -1;
    setStatus(status, TOVRA_STATUS_OK);
    return replyApi(json);
}

// There is no status parameter, so both helpers get a null one and a null return is the only sign
// of failure. The same request serves both directions, with "disable" choosing between them.
CFStringRef activeSessionGetConfirmTwoFactorString(
    TovraSessionCtx *ctx, bool disable, CFStringRef code)
{
    auto s = sessionFor(ctx, nullptr);
    if (!s)
        return nullptr;
    QJsonObject request = op("confirmTwoFactor");
    request.insert(QStringLiteral("disable"), disable);
    request.insert(QStringLiteral("code"), textOf(code));
    return sealedRequestString(*s, request, nullptr);
}

} // extern "C"
