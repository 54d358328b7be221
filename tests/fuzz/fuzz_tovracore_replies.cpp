// Arbitrary bytes as the server's replies, read by the core library: the sign-in receipt and the
// replies of the session requests (profile, self query, key upload, message check, open
// acknowledgement, post, backups, verification, registration, user validation). A JSON object
// input is sealed under the live session key first, as the server would, so the readers see its
// fields (a validation answer also gets the request's own "vid", which it must echo); the raw
// bytes are read as an (unopenable, or short API code) reply as well. No reader may leave a
// core-library value alive behind it.

#include "FuzzSupport.h"
#include "platform/cflite/CFLiteTesting.h"
#include "platform/tovracore/TovraCore.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraTestServer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// These are created once and kept across inputs. The session and g_server share a key that changes
// with each completed sign-in, so every input has to leave the two in agreement for the next one.
QCoreApplication *g_app = nullptr;
tovratest::TovraTestServer *g_accounts = nullptr;
tovratest::TovraApiTestServer *g_server = nullptr;
tovratest::DeviceAccount g_device;
TovraSessionCtx *g_session = nullptr;

// Empty bytes become a null reference and not an empty CFData, so the readers must cope with null
// when there is nothing to pass. The caller owns the result and hands it to release.
CFDataRef newData(const QByteArray &bytes)
{
    return bytes.isEmpty()
        ? nullptr
        : CFDataCreate(nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
            CFIndex(bytes.size()));
}

// CFRelease must not be given null, and several readers and newData can return it.
void release(CFTypeRef value)
{
    if (value)
        CFRelease(value);
}

// The login text of the session, opened by the server, which then holds the proposed key.
bool startSignIn()
{
    int status = 0;
    CFStringRef user = CFStringCreateWithCString(nullptr, "alice", kCFStringEncodingUTF8);
    CFStringRef text
        = activeSessionLoginString(g_session, &status, user, false, 0, nullptr, nullptr, nullptr);
    // The text is copied into a QString before the release, because CFStringGetCStringPtr points
    // into the string's own storage.
    const QString login
        = text ? QString::fromUtf8(CFStringGetCStringPtr(text, kCFStringEncodingUTF8)) : QString();
    release(text);
    release(user);
    QJsonObject request;
    // Opening the login is what gives the server the proposed key, so a reply may be sealed for
    // this sign-in only after this has returned true.
    return status == 1 && g_server->openLogin(g_device.appId, login, &request);
}

// The receipt reply; true when the session took the proposed key.
bool readReceipt(const QByteArray &reply)
{
    CFDataRef data = newData(reply);
    // Starts at a value that is not success, so a reader that leaves it untouched cannot pass for
    // an accepted sign-in.
    int api = -1;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(g_session, data, &api);
    // A refusal can still yield a receipt, so the code must be 0 as well. A receipt carrying 13,
    // for example, returns false and the caller has to sign in again.
    const bool accepted = receipt && api == 0;
    freeTovraLoginReceipt(receipt);
    release(data);
    return accepted;
}

// Session key of the core library and of the server agree again.
void signIn()
{
    // The short circuit keeps the order: the receipt is sealed only once the server has opened the
    // login and holds the proposed key.
    if (!startSignIn()
        || !readReceipt(g_server->sealReply(
            g_device.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1700000000))))
        tovrafuzz::broken("sign-in for the fuzz session failed");
}

void readReplies(const QByteArray &reply)
{
    // One reference serves all the readers and is released after the last. Their status and codes
    // are ignored, since any verdict on arbitrary bytes is acceptable; what counts is that each
    // result is freed by its matching function, or the live count at the end of the input will not
    // match.
    CFDataRef data = newData(reply);
    int status = 0;
    int api = 0;
    release(activeSessionProcessGetUserProfileResponse(g_session, data, nullptr, &status, &api));
    // The self query and the open acknowledgement take the code before the status, the profile,
    // message check and post the other way round. Both are int pointers, so the compiler would not
    // catch a swap.
    freeTovraUserSelfArray(tovraSelfQueryResult(data, &api, &status));
    (void)activeSessionProcessIntResponse(data, &status);
    (void)tovraGetKeyUploadResult(data, &status);
    freeInboxMetaStorageArray(tovraMessageCheckResults(g_session, data, &status, &api));
    release(tovraOpenMsgAckResult(g_session, data, &api, &status));
    freeMessagePostResponse(tovraPostMessageResult(g_session, data, &status, &api));
    (void)activeSessionProcessConvoUploadResponse(data, nullptr, &status);
    freeTovraConvoBackupDownload(
        activeSessionProcessConvoDownloadResponse(g_session, data, nullptr, &status));
    int error = 0;
    freeTovraBackup(tovraProcessBackupResult(g_session, data, &error, &status));
    release(data);
}

// An update of two users (the first with an expected key) and a search, each answered with reply,
// or with object sealed under the session key and given the request's "vid".
void readValidation(const QByteArray &reply, const QJsonObject *object)
{
    int status = 0;
    int api = 0;
    // One handle names the validation in all three calls of a turn (begin, request text, results)
    // and serves both turns, the update first and then the search.
    CFStringRef handle = CFStringCreateWithCString(nullptr, "7", kCFStringEncodingUTF8);
    for (const bool search : { false, true }) {
        if (search) {
            CFStringRef name = CFStringCreateWithCString(nullptr, "alice", kCFStringEncodingUTF8);
            CFNumberRef mode = CFNumberCreate(nullptr, kCFNumberIntType, &status);
            status = activeSessionBeginUserValidationSearch(g_session, name, mode, handle);
            release(mode);
            release(name);
        } else {
            // Null callbacks mean the arrays neither retain nor release their elements. The users
            // and the member are therefore freed by hand, together with their arrays, after the
            // begin call.
            CFMutableArrayRef users = CFArrayCreateMutable(nullptr, 2, nullptr);
            CFMutableArrayRef members = CFArrayCreateMutable(nullptr, 1, nullptr);
            for (const char *id : { "alice", "bob" }) {
                CFStringRef name = CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8);
                CFArrayAppendValue(
                    users, activeSessionCreateUserWithUsername(g_session, name, &status));
                release(name);
            }
            // The expected key goes with bob, the second user of the array; alice is sent without
            // one.
            CFStringRef id = CFStringCreateWithCString(nullptr, "bob", kCFStringEncodingUTF8);
            CFDataRef key = newData(QByteArrayLiteral("expected signing key"));
            TovraUserValidatorMember *member = nullptr;
            initTovraUserValidatorMember(&member, id, key);
            CFArrayAppendValue(members, member);
            status = activeSessionBeginUserValidationUpdate(
                g_session, users, members, handle, true, false, true);
            // The id and key are held until the begin call has returned, so they are valid for as
            // long as the member is in use.
            release(key);
            release(id);
            freeUserValidatorMemberArray(members);
            TovraUserStorageFreeArray(users);
        }
        // Checked only after the inputs of either branch are freed. Both kinds of validation must
        // begin, as nothing fuzzed has gone into them yet.
        if (status != 1)
            tovrafuzz::broken("no validation begun");
        CFStringRef text = activeSessionGetUserValidationString(g_session, handle, &status);
        QJsonObject request;
        // The server opens the request as it would a real one, which is the only way to learn the
        // "vid" chosen for this turn.
        if (!text
            || !g_server->openSession(g_device.appId,
                QString::fromUtf8(CFStringGetCStringPtr(text, kCFStringEncodingUTF8)), &request))
            tovrafuzz::broken("no validation text");
        release(text);
        QByteArray bytes = reply;
        if (object) {
            QJsonObject answer = *object;
            // insert replaces an existing value, so an input such as {"api":0,"vid":"x"} still
            // goes out with the request's own "vid". It has to happen before sealing, and anew in
            // each turn, because the two requests are separate.
            answer.insert(QStringLiteral("vid"), request.value(QStringLiteral("vid")));
            bytes = g_server->sealReply(g_device.appId, answer);
        }
        CFDataRef data = newData(bytes);
        freeTovraUserValidatorResultArray(
            tovraUserValidationResults(g_session, handle, data, &status, &api));
        release(data);
    }
    release(handle);
}

// Written as plain JSON, since the target seals an object input itself. A sealed seed would be of
// no use to a later run with another session key.
void seed(const std::string &dir, const char *name, const QJsonObject &reply)
{
    const QByteArray json = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    tovrafuzz::writeSeed(dir, name, json.constData(), size_t(json.size()));
}

void writeSeeds(const std::string &dir)
{
    seed(dir, "receipt",
        tovratest::TovraApiTestServer::loginReceipt(0, 1700000000,
            { { QStringLiteral("switchboard_address"), QStringLiteral("wss://sb") } }));
    seed(dir, "refusal", tovratest::TovraApiTestServer::loginReceipt(13, 1700000000));
    seed(dir, "profile",
        QJsonObject { { QStringLiteral("api"), 0 },
            { QStringLiteral("profile"),
                QJsonObject { { QStringLiteral("first_name"), QStringLiteral("Bob") },
                    { QStringLiteral("modified"), 77 },
                    { QStringLiteral("profile_image"), QStringLiteral("AAEC") } } } });
    // The second device has no "suspended" field, so the seed covers both a present and an absent
    // optional value.
    seed(dir, "self-query",
        QJsonObject { { QStringLiteral("api"), 0 },
            { QStringLiteral("devices"),
                QJsonArray { QJsonObject { { QStringLiteral("app_id"), QStringLiteral("a1") },
                                 { QStringLiteral("suspended"), 1 } },
                    QJsonObject { { QStringLiteral("app_id"), QStringLiteral("a2") } } } },
            { QStringLiteral("identities"),
                QJsonArray { QJsonObject { { QStringLiteral("value"), QStringLiteral("+155501") },
                    { QStringLiteral("type"), 2 } } } } });
    seed(dir, "post",
        QJsonObject { { QStringLiteral("api"), 0 },
            { QStringLiteral("msg_id"), QStringLiteral("m-1") },
            { QStringLiteral("time"), 1700000000 } });
    // One result with a full user and one with nothing but a code. No "vid" is given, because
    // readValidation adds it.
    seed(dir, "validation",
        QJsonObject { { QStringLiteral("api"), 0 },
            { QStringLiteral("results"),
                QJsonArray { QJsonObject { { QStringLiteral("code"), 0 },
                                 { QStringLiteral("user"),
                                     QJsonObject { { QStringLiteral("id"), QStringLiteral("bob") },
                                         { QStringLiteral("key"), QStringLiteral("AAEC") },
                                         { QStringLiteral("devices"),
                                             QJsonArray { QJsonObject {
                                                 { QStringLiteral("app"), QStringLiteral("b1") },
                                                 { QStringLiteral("key"),
                                                     QStringLiteral("AAEC") } } } } } } },
                    QJsonObject { { QStringLiteral("code"), 2 } } } } });
    // Two bare digits are not a JSON object, so this seed takes only the raw path, as a short API
    // code.
    tovrafuzz::writeSeed(dir, "short-code", "13", 2);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_app = new QCoreApplication(*argc, *argv);
    g_accounts = new tovratest::TovraTestServer;
    g_server = new tovratest::TovraApiTestServer;
    if (!g_accounts->createAccount(QStringLiteral("Alice"), QStringLiteral("pw-alice"),
            QStringLiteral("sid-a"), &g_device))
        tovrafuzz::broken("no account");
    // The account must exist first, as createAccount fills in the device that the server is given
    // here and that the session signs in with.
    g_server->addDevice(g_device);
    int status = 0;
    g_session = g_accounts->signIn(g_device, &status);
    if (!g_session || status != 1)
        tovrafuzz::broken("no session");
    // Gives the session and g_server their first common key. Without it no sealed reply could be
    // opened.
    signIn();
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    // Counted anew for each input, after set-up, so the long-lived session and its values are part
    // of the baseline.
    const CFIndex liveAtStart = cfliteLiveObjectCount();
    const QByteArray raw(reinterpret_cast<const char *>(data), int(size));
    const QJsonDocument document = QJsonDocument::fromJson(raw);

    readReplies(raw);
    readValidation(raw, nullptr);
    // Bytes that are no JSON, and JSON arrays, stop at the raw readings above; only an object can
    // be sealed as a reply.
    if (document.isObject()) {
        readReplies(g_server->sealReply(g_device.appId, document.object()));
        const QJsonObject object = document.object();
        readValidation(QByteArray(), &object);
        // The same object as the sign-in receipt; afterwards both sides share a key again.
        if (!startSignIn())
            tovrafuzz::broken("no login text");
        // By now the server holds the newly proposed key. If the session refused the receipt it
        // did not take that key, and sealed replies for later inputs would not open, so a good
        // sign-in follows. An accepted receipt needs no repair.
        if (!readReceipt(g_server->sealReply(g_device.appId, document.object())))
            signIn();
    }
    (void)readReceipt(raw); // no login pending: only the short API code form can read

    // The count must match exactly, so a value released once too often shows up just as a leaked
    // one does.
    if (cfliteLiveObjectCount() != liveAtStart)
        tovrafuzz::broken("a reader left core-library values alive");
    return 0;
}
