/*
 * Drives the text builders and answer readers of one signed-in session against in-process test
 * servers. A request text is built with the session, opened by a server half, judged there, and
 * the sealed or plain answer goes back into the matching reader. One server object knows the
 * accounts and their devices, a second one opens texts and seals replies, and a third decides on
 * networks, identities, two-factor and termination. The server objects live for the whole run, so
 * what one function changes there stays for the next, while the session is made anew around every
 * function. Each function ends with a count of live values that has to match the count before its
 * session was opened.
 */
#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraAccountTestServer.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using Build = std::function<CFStringRef(TovraSessionCtx *, int *)>;
// QtTest keeps column values in a QVariant, so the function type has to be a known metatype before
// addColumn<Build> and QFETCH can use it.
Q_DECLARE_METATYPE(Build)

// Account-security, network and call-initiation texts and readers against the server half: what
// the texts carry, what they refuse to build, and readers that free every value they made.
class tst_TovraCoreAccount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textsCarryTheirFields();
    void textsRefuseMissingValues_data();
    void textsRefuseMissingValues();
    void networkReadersTakeRecordsAndRefusals();
    void malformedNetworkRecordsAreUnreadable_data();
    void malformedNetworkRecordsAreUnreadable();
    void identityAndSuspendReaders();
    void networkMembershipThroughTheServerHalf();
    void identitiesAndDevicesThroughTheServerHalf();
    void twoFactorAndTerminationThroughTheServerHalf();
    void callSetUpThroughTheServerHalf();

private:
    // Completes the API login on the current m_session; init calls it after the account sign-in,
    // and a false result stops the test function from running.
    bool signIn();
    // Gives an empty object when the server half cannot open the text, so a later comparison with
    // an expected field value fails instead of reading stale data.
    QJsonObject opened(const QString &text);
    // Seals for m_device only, the one device registered with m_server, so the answer is meant for
    // m_session.
    CF<CFDataRef> sealed(const QJsonObject &reply);
    // The account server's answer to a request text of this device, as its endpoint sends it:
    // sealed, or for termination and two-factor a bare decimal code.
    CF<CFDataRef> answered(const QString &text, bool plain = false);

    // Filled once in initTestCase and never reset between functions. Room callback, session key
    // and reply overrides set on it also stay until they are replaced.
    tovratest::TovraTestServer m_accounts;
    tovratest::TovraApiTestServer m_server;
    // Keeps memberships, identities, suspensions and terminations across functions, so a function
    // that leaves alice changed has to undo it if later ones depend on her.
    tovratest::TovraAccountTestServer m_security;
    tovratest::DeviceAccount m_device;
    // Never signs in here. It exists so that the self info has two devices to list and alice has
    // another device to suspend.
    tovratest::DeviceAccount m_secondDevice;
    SessionPtr m_session;
    // Taken in init before the session exists and compared in cleanup after the session is gone,
    // so it covers the session as well as the values of the test.
    LiveValues m_liveAtStart;
};

namespace {

CF<CFArrayRef> cfStrings(const QStringList &texts)
{
    // The type callbacks make the array retain what is appended, so each wrapper can drop its own
    // reference at the end of its loop turn.
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QString &text : texts) {
        auto value = cfString(text);
        // A text for which cfString yields no value is left out, since a null must not be appended
        // under these callbacks. The array can therefore be shorter than the list.
        if (value)
            CFArrayAppendValue(array, value.get());
    }
    // Hands the reference from CFArrayCreateMutable to the wrapper without another retain; the
    // wrapper's release is then the last one.
    return CF<CFArrayRef>(array);
}

QJsonObject network(const QString &id, const QJsonValue &version = 3)
{
    // The version is taken as a QJsonValue so that callers can also pass what a reader must
    // reject, such as the text "3" or 4294967296.0, while the rest of the record stays well
    // formed.
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), QStringLiteral("Net ") + id },
        { QStringLiteral("version"), version },
        { QStringLiteral("image"), QStringLiteral("data:image/png;base64,AAAA") },
        { QStringLiteral("admins"),
            QJsonArray { QStringLiteral("boss@example.org"), QStringLiteral("it@example.org") } } };
}

} // namespace

void tst_TovraCoreAccount::initTestCase()
{
    QVERIFY(m_accounts.createAccount(
        QStringLiteral("alice"), QStringLiteral("pw-alice"), QStringLiteral("sid-a"), &m_device));
    QVERIFY(m_accounts.addDevice(QStringLiteral("alice"), QStringLiteral("pw-alice"),
        QStringLiteral("sid-a2"), &m_secondDevice));
    // Bob's device is not kept, because he is only needed as an existing account that alice can
    // call.
    tovratest::DeviceAccount bob;
    QVERIFY(m_accounts.createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-bob"), QStringLiteral("sid-b"), &bob));
    // Only alice's first device is made known here, which is why the helpers open and seal with
    // m_device.appId throughout.
    m_server.addDevice(m_device);
    // The account server needs the password to judge the proof in the termination test; it does
    // not share the one given to m_accounts.
    m_security.setPassword(QStringLiteral("alice"), QStringLiteral("pw-alice"));
}

void tst_TovraCoreAccount::init()
{
    // Has to come before the sign-in. Taken later, the count would include the session's own
    // values and cleanup would compare unequal after releasing them.
    m_liveAtStart = liveValues();
    int status = 0;
    m_session.reset(m_accounts.signIn(m_device, &status));
    QCOMPARE(status, 1);
    QVERIFY(signIn());
}

void tst_TovraCoreAccount::cleanup()
{
    // The session goes first, because whatever it still holds would otherwise be counted as left
    // over. Wrappers local to the test function are already destroyed when cleanup runs.
    m_session.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

bool tst_TovraCoreAccount::signIn()
{
    int status = 0;
    auto user = cfString(QStringLiteral("alice"));
    // The login text is both the request and the start of the key exchange with m_server:
    // openLogin has to accept it before sealReply can answer this device.
    const QString login = takeText(activeSessionLoginString(
        m_session.get(), &status, user.get(), false, 0, nullptr, nullptr, nullptr));
    QJsonObject request;
    if (status != 1 || !m_server.openLogin(m_device.appId, login, &request))
        return false;
    auto reply = cfData(m_server.sealReply(
        m_device.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1700000000)));
    // Starts at a value other than 0, so a reader that never writes the code cannot pass for an
    // accepted login.
    int api = -1;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(m_session.get(), reply.get(), &api);
    // Both parts are needed: a receipt shows that the reply could be read, and code 0 that the
    // login was accepted.
    const bool ok = receipt && api == 0;
    freeTovraLoginReceipt(receipt);
    return ok;
}

QJsonObject tst_TovraCoreAccount::opened(const QString &text)
{
    QJsonObject request;
    return m_server.openSession(m_device.appId, text, &request) ? request : QJsonObject();
}

CF<CFDataRef> tst_TovraCoreAccount::sealed(const QJsonObject &reply)
{
    return cfData(m_server.sealReply(m_device.appId, reply));
}

CF<CFDataRef> tst_TovraCoreAccount::answered(const QString &text, bool plain)
{
    QJsonObject request;
    // An unreadable or empty text ends here with an empty wrapper, so the caller's reader gets a
    // null reply and no decision is made on the account server.
    if (!m_server.openSession(m_device.appId, text, &request))
        return CF<CFDataRef>();
    // The list is read from m_accounts on each call, with the device ids turned into hex. It holds
    // both of alice's devices, which is what the self info and the suspension work on.
    QVector<tovratest::TovraAccountTestServer::DeviceIds> devices;
    for (const tovratest::DevicePublic &d : m_accounts.devices(QStringLiteral("alice")))
        devices.append({ d.appId, QString::fromLatin1(d.deviceId.toHex()) });
    const QJsonObject reply
        = m_security.handle(QStringLiteral("alice"), m_device.appId, devices, request);
    // Only the code is sent, as decimal digits and unsealed: a reply with api 30 becomes the two
    // bytes "30". A reply without a numeric api becomes "9", so it cannot be taken for success.
    if (plain)
        return cfData(QByteArray::number(reply.value(QStringLiteral("api")).toInt(9)));
    return sealed(reply);
}

void tst_TovraCoreAccount::textsCarryTheirFields()
{
    int status = 0;
    // The empty text in the middle must not reach the request: three inputs, but only n-1 and n-2
    // are expected in ids, in their original order.
    auto ids = cfStrings({ QStringLiteral("n-1"), QString(), QStringLiteral("n-2") });
    auto id = cfString(QStringLiteral("net-9"));
    QJsonObject request = opened(
        takeText(activeSessionJoinNetworkString(m_session.get(), id.get(), ids.get(), &status)));
    QCOMPARE(status, 1);
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("joinNetwork"));
    QCOMPARE(request.value(QStringLiteral("network_id")).toString(), QStringLiteral("net-9"));
    QCOMPARE(request.value(QStringLiteral("ids")).toArray(),
        (QJsonArray { QStringLiteral("n-1"), QStringLiteral("n-2") }));

    auto phones = cfStrings({ QStringLiteral("+15550100") });
    // Phones alone are enough for an invitation. The null address list must read as an empty list
    // in the request and must not make the build fail.
    request = opened(
        takeText(activeSessionInviteUsersString(m_session.get(), phones.get(), nullptr, &status)));
    QCOMPARE(status, 1);
    QCOMPARE(request.value(QStringLiteral("phones")).toArray(),
        QJsonArray { QStringLiteral("+15550100") });
    QCOMPARE(request.value(QStringLiteral("emails")).toArray(), QJsonArray());

    auto value = cfString(QStringLiteral("+15550101"));
    // The 2 travels unchanged as type, while the 1 is turned into the boolean remove. The
    // server-half test passes 0 in the same place to link.
    request = opened(
        takeText(activeSessionIDConnectString(m_session.get(), value.get(), 2, 1, &status)));
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("idConnect"));
    QCOMPARE(request.value(QStringLiteral("type")).toInt(), 2);
    QCOMPARE(request.value(QStringLiteral("remove")).toBool(), true);

    // The password itself never travels: only the proof does.
    auto proof = cfData(QByteArrayLiteral("proof-bytes"));
    auto password = cfString(QStringLiteral("pw-alice"));
    const QString kill = takeText(
        activeSessionSuspendAccountString(m_session.get(), proof.get(), password.get(), &status));
    QCOMPARE(status, 1);
    request = opened(kill);
    // The proof is raw bytes and JSON has no byte type, so it is carried as Base64 and compared in
    // that form.
    QCOMPARE(request.value(QStringLiteral("proof")).toString(),
        QString::fromLatin1(QByteArrayLiteral("proof-bytes").toBase64()));
    // Searches the request after it was opened, since the sealed text would hide the password even
    // if it were a field.
    QVERIFY(!QJsonDocument(request).toJson().contains("pw-alice"));

    auto code = cfString(QStringLiteral("654321"));
    // The flag is passed on as disable: true asks for two-factor to be switched off, false in the
    // server-half test switches it on. This builder has no status to check.
    request = opened(
        takeText(activeSessionGetConfirmTwoFactorString(m_session.get(), true, code.get())));
    QCOMPARE(request.value(QStringLiteral("disable")).toBool(), true);
    QCOMPARE(request.value(QStringLiteral("code")).toString(), QStringLiteral("654321"));

    auto users = cfStrings({ QStringLiteral("Bob") });
    request
        = opened(takeText(activeSessionGetInitCallString(m_session.get(), users.get(), &status)));
    // The name goes in as "Bob" and must come out as "bob": user names are brought to lower case
    // while the text is built.
    QCOMPARE(
        request.value(QStringLiteral("users")).toArray(), QJsonArray { QStringLiteral("bob") });
}

void tst_TovraCoreAccount::textsRefuseMissingValues_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("expected");
    // The lambda has to be wrapped in Build, because a test row accepts only the exact type of its
    // column. Each one creates its own inputs, so they are released before the result is checked.
    QTest::newRow("join without network id") << Build([](TovraSessionCtx *s, int *st) {
        auto ids = cfStrings({ QStringLiteral("n-1") });
        return activeSessionJoinNetworkString(s, nullptr, ids.get(), st);
    }) << -2;
    // An array is passed, yet it holds no usable id. It must be refused like a missing array and
    // not sent as a request with an empty list.
    QTest::newRow("refuse of only empty ids") << Build([](TovraSessionCtx *s, int *st) {
        auto ids = cfStrings({ QString() });
        return activeSessionRefuseNetworkString(s, ids.get(), st);
    }) << -2;
    // One of the two lists may be missing, as the phones-only invitation shows, but not both.
    QTest::newRow("invite of nobody") << Build([](TovraSessionCtx *s, int *st) {
        return activeSessionInviteUsersString(s, nullptr, nullptr, st);
    }) << -2;
    // Type 3 lies outside the accepted types, so the value beside it, though present, does not
    // help.
    QTest::newRow("link of an unknown type") << Build([](TovraSessionCtx *s, int *st) {
        auto value = cfString(QStringLiteral("x@example.org"));
        return activeSessionIDConnectString(s, value.get(), 3, 0, st);
    }) << -2;
    QTest::newRow("verify without code") << Build([](TovraSessionCtx *s, int *st) {
        auto value = cfString(QStringLiteral("+15550101"));
        return activeSessionIDConnectVerifyString(s, value.get(), nullptr, st);
    }) << -2;
    // The password alone is not enough, since the request is built around the proof.
    QTest::newRow("termination without proof") << Build([](TovraSessionCtx *s, int *st) {
        auto password = cfString(QStringLiteral("pw"));
        return activeSessionSuspendAccountString(s, nullptr, password.get(), st);
    }) << -2;
    QTest::newRow("suspend without app id") << Build([](TovraSessionCtx *s, int *st) {
        return activeSessionSuspendDeviceString(s, nullptr, st);
    }) << -2;
    QTest::newRow("call with nobody") << Build([](TovraSessionCtx *s, int *st) {
        auto users = cfStrings({});
        return activeSessionGetInitCallString(s, users.get(), st);
    }) << -2;
}

void tst_TovraCoreAccount::textsRefuseMissingValues()
{
    QFETCH(Build, build);
    QFETCH(int, expected);
    // Preset to the success value, so a builder that returns null without setting a status fails
    // the comparison below.
    int status = 1;
    CFStringRef text = build(m_session.get(), &status);
    QVERIFY(!text);
    QCOMPARE(status, expected);
}

void tst_TovraCoreAccount::networkReadersTakeRecordsAndRefusals()
{
    int status = 0;
    int api = -1;
    auto infoReply = sealed({ { QStringLiteral("api"), 0 },
        { QStringLiteral("network"), network(QStringLiteral("net-1")) } });
    // Two results are kept apart here: status tells whether the answer could be read, api is the
    // code the server gave inside it.
    TovraNetworkInvite *info
        = activeSessionGetNetworkInfoResult(m_session.get(), infoReply.get(), &api, &status);
    QVERIFY(info);
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    QCOMPARE(text(info->networkId), QStringLiteral("net-1"));
    QCOMPARE(text(info->image), QStringLiteral("data:image/png;base64,AAAA"));
    QCOMPARE(CFArrayGetCount(info->admins), CFIndex(2));
    // The strings and the admins array belong to the record, so it is freed only after the last
    // check on them.
    freeNetworkInvite(info);

    auto noNetwork = sealed({ { QStringLiteral("api"), 0 } });
    // Code 0 without a network is a valid answer that means there is none: the result is null but
    // status stays 1, unlike the -19 for unreadable bytes.
    QVERIFY(!activeSessionGetNetworkInfoResult(m_session.get(), noNetwork.get(), &api, &status));
    QCOMPARE(status, 1);

    auto invitesReply = sealed({ { QStringLiteral("api"), 0 },
        { QStringLiteral("invites"),
            QJsonArray { network(QStringLiteral("a")), network(QStringLiteral("b")) } } });
    CFArrayRef invites
        = activeSessionGetNetworkInvitesResult(m_session.get(), invitesReply.get(), &api, &status);
    QVERIFY(invites);
    QCOMPARE(status, 1);
    QCOMPARE(CFArrayGetCount(invites), CFIndex(2));
    // The array is released through its own function so that the records inside go with it;
    // records left behind would show in cleanup's count.
    freeNetworkInviteArray(invites);

    // A refusal is not an empty list of invitations.
    auto refused = sealed({ { QStringLiteral("api"), 31 } });
    QVERIFY(!activeSessionGetNetworkInvitesResult(m_session.get(), refused.get(), &api, &status));
    QCOMPARE(status, -1);
    QCOMPARE(api, 31);

    auto foreign = cfData(QByteArrayLiteral("not sealed for this device"));
    // Bytes that were never sealed give -19, whereas a readable refusal gives -1. Callers need the
    // difference, as only the refusal comes with a server code.
    QVERIFY(!activeSessionGetNetworkInvitesResult(m_session.get(), foreign.get(), &api, &status));
    QCOMPARE(status, -19);
}

void tst_TovraCoreAccount::malformedNetworkRecordsAreUnreadable_data()
{
    QTest::addColumn<QJsonValue>("record");
    QTest::newRow("no id") << QJsonValue(network(QString()));
    // 4294967296 is 2^32, one more than the largest unsigned 32-bit number. It has to be rejected,
    // because cutting it to 32 bits would turn it into version 0.
    QTest::newRow("version past 32 bits") << QJsonValue(network(QStringLiteral("n"), 4294967296.0));
    // The text "3" must not be converted to the number 3; a version counts only as a JSON number.
    QTest::newRow("version as text")
        << QJsonValue(network(QStringLiteral("n"), QStringLiteral("3")));
    QTest::newRow("not an object") << QJsonValue(QStringLiteral("net-1"));
}

void tst_TovraCoreAccount::malformedNetworkRecordsAreUnreadable()
{
    QFETCH(QJsonValue, record);
    int status = 0;
    int api = -1;
    // The same record goes through both readers, alone and as the only list entry, so the two have
    // to agree on what counts as malformed. Code 0 in the reply does not save it.
    auto info = sealed({ { QStringLiteral("api"), 0 }, { QStringLiteral("network"), record } });
    QVERIFY(!activeSessionGetNetworkInfoResult(m_session.get(), info.get(), &api, &status));
    QCOMPARE(status, -19);
    auto invites = sealed(
        { { QStringLiteral("api"), 0 }, { QStringLiteral("invites"), QJsonArray { record } } });
    // A broken entry makes the whole list unreadable. It is not skipped, which would show up as an
    // empty list with status 1.
    QVERIFY(!activeSessionGetNetworkInvitesResult(m_session.get(), invites.get(), &api, &status));
    QCOMPARE(status, -19);
}

void tst_TovraCoreAccount::identityAndSuspendReaders()
{
    auto done = sealed({ { QStringLiteral("api"), 0 } });
    auto wrongCode = sealed({ { QStringLiteral("api"), 30 } });
    auto foreign = cfData(QByteArrayLiteral("0"));
    // This reader has no status parameter, so its return value carries both the server's code and,
    // as 9, the case of an answer that cannot be read.
    QCOMPARE(tovraIDConnectResult(done.get()), 0);
    QCOMPARE(tovraIDConnectResult(wrongCode.get()), 30);
    // A bare "0" is not a sealed answer: it must not read as done.
    QCOMPARE(tovraIDConnectResult(foreign.get()), 9);

    int status = 0;
    // Here a server refusal still counts as a successful read: code 30 comes with status 1. Only
    // the unreadable answer gives -1 with status -19.
    QCOMPARE(tovraSuspendDeviceResult(wrongCode.get(), &status), 30);
    QCOMPARE(status, 1);
    QCOMPARE(tovraSuspendDeviceResult(foreign.get(), &status), -1);
    QCOMPARE(status, -19);
}

namespace {

QStringList networkIds(CFArrayRef invites)
{
    QStringList ids;
    // A null list ends the loop at once and gives an empty result. Null and empty therefore look
    // alike here, and callers compare status beforehand to tell them apart.
    for (CFIndex i = 0; invites && i < CFArrayGetCount(invites); ++i)
        ids << text(
            static_cast<const TovraNetworkInvite *>(CFArrayGetValueAtIndex(invites, i))->networkId);
    return ids;
}

} // namespace

// Information, invitations, join, refusal and invitations of others, each text read by the
// server half and its answer read back as the network requests expect.
void tst_TovraCoreAccount::networkMembershipThroughTheServerHalf()
{
    m_security.addNetwork({ QStringLiteral("net-7"), QStringLiteral("Seven"), 2,
        QStringLiteral("data:image/png;base64,iVBORw0K"),
        { QStringLiteral("boss@seven.example") } });
    // Net-8 has neither image nor admins, to show how missing parts are read: the image comes back
    // as null, the admins as an array of length 0.
    m_security.addNetwork({ QStringLiteral("net-8"), QStringLiteral("Eight"), 1, QString(), {} });
    m_security.invite(QStringLiteral("alice"), QStringLiteral("net-7"));
    m_security.invite(QStringLiteral("alice"), QStringLiteral("net-8"));
    int status = 0, api = -1;
    // Building and reading write to the same captured status, so what is seen after a call is the
    // reader's result. The caller owns the returned record.
    auto info = [&]() {
        auto reply
            = answered(takeText(activeSessionGetNetworkInfoString(m_session.get(), &status)));
        return activeSessionGetNetworkInfoResult(m_session.get(), reply.get(), &api, &status);
    };
    auto invites = [&]() {
        auto reply
            = answered(takeText(activeSessionGetNetworkInvitesString(m_session.get(), &status)));
        return activeSessionGetNetworkInvitesResult(m_session.get(), reply.get(), &api, &status);
    };
    // The text is built as the argument, before the lambda body runs, and the reader then
    // overwrites the status left by the builder.
    auto intAnswer = [&](CFStringRef request) {
        auto reply = answered(takeText(request));
        return activeSessionProcessIntResponse(reply.get(), &status);
    };

    // In no company network yet: no record, and that is no failure.
    QVERIFY(!info());
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    CFArrayRef list = invites();
    QCOMPARE(status, 1);
    QCOMPARE(networkIds(list), (QStringList { QStringLiteral("net-7"), QStringLiteral("net-8") }));
    // Points into the list without owning anything, so it may only be used until the list is freed
    // below. The ids were compared first, which proves that index 1 exists and is net-8.
    const auto *eight = static_cast<const TovraNetworkInvite *>(CFArrayGetValueAtIndex(list, 1));
    QVERIFY(!eight->image);
    QCOMPARE(CFArrayGetCount(eight->admins), CFIndex(0));
    freeNetworkInviteArray(list);

    auto seven = cfString(QStringLiteral("net-7"));
    auto ids = cfStrings({ QStringLiteral("net-7") });
    QCOMPARE(
        intAnswer(activeSessionJoinNetworkString(m_session.get(), seven.get(), ids.get(), &status)),
        0);
    QCOMPARE(status, 1);
    QCOMPARE(m_security.networkOf(QStringLiteral("alice")), QStringLiteral("net-7"));
    TovraNetworkInvite *record = info();
    QVERIFY(record);
    QCOMPARE(text(record->networkId), QStringLiteral("net-7"));
    QCOMPARE(text(record->name), QStringLiteral("Seven"));
    // The extra retain gives takeNumber a reference of its own to use up. Without it the record's
    // reference would be spent and freeNetworkInvite would release the number once too often.
    QCOMPARE(takeNumber(static_cast<CFNumberRef>(CFRetain(record->version))), 2LL);
    QCOMPARE(text(record->image), QStringLiteral("data:image/png;base64,iVBORw0K"));
    QCOMPARE(text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(record->admins, 0))),
        QStringLiteral("boss@seven.example"));
    freeNetworkInvite(record);

    // A refusal of an invitation the account has is done; of one it lacks, the server's code.
    auto eightIds = cfStrings({ QStringLiteral("net-8") });
    // Refusing net-8 leaves no invitation at all, so the join above has already used up the one
    // for net-7.
    QCOMPARE(
        intAnswer(activeSessionRefuseNetworkString(m_session.get(), eightIds.get(), &status)), 0);
    QCOMPARE(m_security.invitesOf(QStringLiteral("alice")), QStringList());
    list = invites();
    QCOMPARE(status, 1);
    QCOMPARE(networkIds(list), QStringList());
    freeNetworkInviteArray(list);
    // Sending the same refusal again gives 31, since the invitation is gone. This reader reports a
    // server refusal as status -1, where the device suspension reader keeps 1.
    QCOMPARE(
        intAnswer(activeSessionRefuseNetworkString(m_session.get(), eightIds.get(), &status)), 31);
    QCOMPARE(status, -1);
    auto other = cfString(QStringLiteral("net-8"));
    QCOMPARE(intAnswer(activeSessionJoinNetworkString(
                 m_session.get(), other.get(), eightIds.get(), &status)),
        31);
    // A failed join must leave the membership as it was and not take alice out of net-7.
    QCOMPARE(m_security.networkOf(QStringLiteral("alice")), QStringLiteral("net-7"));

    auto phones = cfStrings({ QStringLiteral("+15550100"), QStringLiteral("+15550101") });
    auto emails = cfStrings({ QStringLiteral("carol@example.org") });
    QCOMPARE(intAnswer(activeSessionInviteUsersString(
                 m_session.get(), phones.get(), emails.get(), &status)),
        0);
    // The expected order is phones first, then addresses, each in the order given.
    QCOMPARE(m_security.invitedBy(QStringLiteral("alice")),
        (QStringList { QStringLiteral("+15550100"), QStringLiteral("+15550101"),
            QStringLiteral("carol@example.org") }));

    // Leaving is joining the consumer network.
    auto consumer = cfString(QStringLiteral("0"));
    // The id list may be empty for a join, as only the network id is required. Refusals and
    // invitations are not built without at least one entry.
    auto noIds = cfStrings({});
    QCOMPARE(intAnswer(activeSessionJoinNetworkString(
                 m_session.get(), consumer.get(), noIds.get(), &status)),
        0);
    QCOMPARE(m_security.networkOf(QStringLiteral("alice")), QStringLiteral("0"));
}

// A phone number linked, confirmed with the code the server sent and unlinked; the self info
// lists the account's devices; another device of the account suspended.
void tst_TovraCoreAccount::identitiesAndDevicesThroughTheServerHalf()
{
    int status = 0;
    auto value = cfString(QStringLiteral("+15550123"));
    auto link = answered(
        takeText(activeSessionIDConnectString(m_session.get(), value.get(), 2, 0, &status)));
    QCOMPARE(tovraIDConnectResult(link.get()), 0);
    const QString code
        = m_security.pendingCode(QStringLiteral("alice"), QStringLiteral("+15550123"));
    QVERIFY(!code.isEmpty());

    // Adding a digit makes the code differ from the right one whatever the server chose; a fixed
    // wrong code could match by chance.
    auto wrong = cfString(code + QLatin1Char('9'));
    auto refused = answered(takeText(
        activeSessionIDConnectVerifyString(m_session.get(), value.get(), wrong.get(), &status)));
    QCOMPARE(tovraIDConnectResult(refused.get()), 30);
    auto right = cfString(code);
    // The right code is still accepted after the wrong attempt, so a failed confirmation must not
    // discard the pending code.
    auto verified = answered(takeText(
        activeSessionIDConnectVerifyString(m_session.get(), value.get(), right.get(), &status)));
    QCOMPARE(tovraIDConnectResult(verified.get()), 0);
    QCOMPARE(m_security.identities(QStringLiteral("alice")).size(), 1);
    QVERIFY(m_security.identities(QStringLiteral("alice")).front().confirmed);

    int api = -1;
    auto self = answered(takeText(activeSessionGetSelfQueryString(m_session.get(), &status)));
    CFArrayRef devices = tovraSelfQueryResult(self.get(), &api, &status);
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    QStringList appIds;
    for (CFIndex i = 0; devices && i < CFArrayGetCount(devices); ++i)
        appIds << text(
            static_cast<const TovraUserSelfDevice *>(CFArrayGetValueAtIndex(devices, i))->appId);
    // Both sides are sorted because only the set of devices matters here, not the order in which
    // the server lists them.
    appIds.sort();
    QStringList expected { m_device.appId, m_secondDevice.appId };
    expected.sort();
    QCOMPARE(appIds, expected);
    // The comparison above has shown that two devices were listed, so index 0 is valid. Either
    // device may be first, as the linked number is expected on whichever it is.
    const auto *first
        = static_cast<const TovraUserSelfDevice *>(CFArrayGetValueAtIndex(devices, 0));
    QCOMPARE(CFArrayGetCount(first->identities), CFIndex(1));
    const auto *identity
        = static_cast<const TovraUserSelfIdentity *>(CFArrayGetValueAtIndex(first->identities, 0));
    QCOMPARE(text(identity->value), QStringLiteral("+15550123"));
    QCOMPARE(identity->confirmed, 1);
    // Frees the devices with their identities, so the pointers first and identity must not be used
    // after this.
    freeTovraUserSelfArray(devices);

    auto unlink = answered(
        takeText(activeSessionIDConnectString(m_session.get(), value.get(), 2, 1, &status)));
    QCOMPARE(tovraIDConnectResult(unlink.get()), 0);
    QVERIFY(m_security.identities(QStringLiteral("alice")).isEmpty());

    auto second = cfString(m_secondDevice.appId);
    // The session of the first device suspends the second. The mark stays in m_security for the
    // rest of the run, so a later function cannot count on an active second device there.
    auto suspend = answered(
        takeText(activeSessionSuspendDeviceString(m_session.get(), second.get(), &status)));
    QCOMPARE(tovraSuspendDeviceResult(suspend.get(), &status), 0);
    QCOMPARE(status, 1);
    QVERIFY(m_security.deviceDetails(m_secondDevice.appId).suspended);
    // A device of another account is not this account's to suspend.
    auto foreign = cfString(QStringLiteral("ff").repeated(32));
    auto notOurs = answered(
        takeText(activeSessionSuspendDeviceString(m_session.get(), foreign.get(), &status)));
    QCOMPARE(tovraSuspendDeviceResult(notOurs.get(), &status), 5);
}

// Both answers are bare codes, read as the short status replies are read.
void tst_TovraCoreAccount::twoFactorAndTerminationThroughTheServerHalf()
{
    // stringFromResult returns a string the caller has to release, hence the wrapper. Without a
    // string the result is -1, which differs from the codes expected below.
    auto plainCode = [](CFDataRef reply) {
        CF<CFStringRef> code(stringFromResult(reply));
        return code ? tovraStatusFromString(code.get()) : -1;
    };
    m_security.setAuthenticatorCode(QStringLiteral("alice"), QStringLiteral("424242"));
    auto wrong = cfString(QStringLiteral("000000"));
    auto right = cfString(QStringLiteral("424242"));
    // False asks for activation. The wrong code gives 30, and the state is checked as well,
    // because a code alone does not show that nothing was switched on.
    auto reply = answered(
        takeText(activeSessionGetConfirmTwoFactorString(m_session.get(), false, wrong.get())),
        true);
    QCOMPARE(plainCode(reply.get()), 30);
    QVERIFY(!m_security.twoFactorActive(QStringLiteral("alice")));
    reply = answered(
        takeText(activeSessionGetConfirmTwoFactorString(m_session.get(), false, right.get())),
        true);
    QCOMPARE(plainCode(reply.get()), 0);
    QVERIFY(m_security.twoFactorActive(QStringLiteral("alice")));
    // Switching off needs a valid code too, so the same one is sent again, now with the flag set.
    reply = answered(
        takeText(activeSessionGetConfirmTwoFactorString(m_session.get(), true, right.get())), true);
    QCOMPARE(plainCode(reply.get()), 0);
    QVERIFY(!m_security.twoFactorActive(QStringLiteral("alice")));

    // Termination carries the proof of the password, which the server judges.
    int status = 0;
    auto password = cfString(QStringLiteral("pw-alice"));
    // The proof is made from another password while the password argument stays correct. Code 13
    // shows that the decision rests on the proof.
    auto badProof = cfData(tovratest::TovraAccountTestServer::passwordProof(
        QStringLiteral("alice"), QStringLiteral("not-it")));
    reply = answered(takeText(activeSessionSuspendAccountString(
                         m_session.get(), badProof.get(), password.get(), &status)),
        true);
    QCOMPARE(plainCode(reply.get()), 13);
    QVERIFY(!m_security.isTerminated(QStringLiteral("alice")));
    auto proof = cfData(tovratest::TovraAccountTestServer::passwordProof(
        QStringLiteral("alice"), QStringLiteral("pw-alice")));
    reply = answered(takeText(activeSessionSuspendAccountString(
                         m_session.get(), proof.get(), password.get(), &status)),
        true);
    QCOMPARE(plainCode(reply.get()), 0);
    QVERIFY(m_security.isTerminated(QStringLiteral("alice")));
    // Without this alice would stay terminated in m_security for every function that runs after
    // this one.
    m_security.reinstate(QStringLiteral("alice"));
}

// The call's room and event come back as the JSON the call set-up reads; an invitation of
// someone unknown is a refusal, not a failure to read.
void tst_TovraCoreAccount::callSetUpThroughTheServerHalf()
{
    // Calls are answered by m_accounts, but the API login of init agreed its key with m_server, so
    // the key is copied over. Each init logs in again, so the copy has to be made here and not
    // once for the run.
    m_accounts.setSessionKey(m_device.appId, m_server.sessionKey(m_device.appId));
    // The room address is made from the event id, so the test can work out the expected address
    // from the id it reads back.
    m_accounts.setCallRoom(
        [](const QString &event) { return QStringLiteral("wss://relay.test/meet/") + event; });
    int status = 0, refused = -1;
    auto users = cfStrings({ QStringLiteral("Bob") });
    // Kept in a variable because the same text is sent a second time further down, with the
    // overridden reply.
    const QString request
        = takeText(activeSessionGetInitCallString(m_session.get(), users.get(), &status));
    auto reply = cfData(m_accounts.handleInitCall(m_device.appId, request));
    QVERIFY(reply);
    const QString json = takeText(
        activeSessionGetInitCallResultJSON(m_session.get(), reply.get(), &refused, &status));
    QCOMPARE(status, 1);
    QCOMPARE(refused, 0);
    const QJsonObject state
        = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("state")).toObject();
    const QString event = state.value(QStringLiteral("eventId")).toString();
    // Also catches a missing state: value() on an absent key ends in an empty string, whose size
    // is 0 and not 32.
    QCOMPARE(event.size(), 32);
    QCOMPARE(state.value(QStringLiteral("roomURI")).toString(),
        QStringLiteral("wss://relay.test/meet/") + event);

    // One known and one unknown name: a single unknown user refuses the call as a whole, and
    // nobody is called in part.
    auto unknown = cfStrings({ QStringLiteral("bob"), QStringLiteral("nobody-at-all") });
    reply = cfData(m_accounts.handleInitCall(m_device.appId,
        takeText(activeSessionGetInitCallString(m_session.get(), unknown.get(), &status))));
    QVERIFY(!activeSessionGetInitCallResultJSON(m_session.get(), reply.get(), &refused, &status));
    QCOMPARE(status, 1);
    QCOMPARE(refused, 1);

    // Accepted but without the meeting's state: nothing to join.
    m_accounts.setReplyOverride(QStringLiteral("initCall"), { { QStringLiteral("api"), 0 } });
    reply = cfData(m_accounts.handleInitCall(m_device.appId, request));
    // Cleared before the checks, since a failing QVERIFY leaves the function at once and the
    // override would stay on m_accounts for later calls.
    m_accounts.setReplyOverride(QStringLiteral("initCall"), {});
    QVERIFY(!activeSessionGetInitCallResultJSON(m_session.get(), reply.get(), &refused, &status));
    QCOMPARE(refused, 1);

    // Bytes that cannot be opened set a decryption status and leave refused at 0, so a damaged
    // answer is not mistaken for the server saying no.
    auto garbage = cfData(QByteArray(64, 'g'));
    QVERIFY(!activeSessionGetInitCallResultJSON(m_session.get(), garbage.get(), &refused, &status));
    QCOMPARE(status, int(TOVRA_STATUS_DECRYPT));
    QCOMPARE(refused, 0);
}

// Runs with a QCoreApplication only, so no display is needed. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TovraCoreAccount)
#include "tst_TovraCoreAccount.moc"
