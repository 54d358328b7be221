#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using Build = std::function<CFStringRef(TovraSessionCtx *, int *)>;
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

private:
    bool signIn();
    QJsonObject opened(const QString &text);
    CF<CFDataRef> sealed(const QJsonObject &reply);

    tovratest::TovraTestServer m_accounts;
    tovratest::TovraApiTestServer m_server;
    tovratest::DeviceAccount m_device;
    SessionPtr m_session;
    LiveValues m_liveAtStart;
};

namespace {

CF<CFArrayRef> cfStrings(const QStringList &texts)
{
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QString &text : texts) {
        auto value = cfString(text);
        if (value)
            CFArrayAppendValue(array, value.get());
    }
    return CF<CFArrayRef>(array);
}

QJsonObject network(const QString &id, const QJsonValue &version = 3)
{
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
    m_server.addDevice(m_device);
}

void tst_TovraCoreAccount::init()
{
    m_liveAtStart = liveValues();
    int status = 0;
    m_session.reset(m_accounts.signIn(m_device, &status));
    QCOMPARE(status, 1);
    QVERIFY(signIn());
}

void tst_TovraCoreAccount::cleanup()
{
    m_session.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

bool tst_TovraCoreAccount::signIn()
{
    int status = 0;
    auto user = cfString(QStringLiteral("alice"));
    const QString login = takeText(activeSessionLoginString(
        m_session.get(), &status, user.get(), false, 0, nullptr, nullptr, nullptr));
    QJsonObject request;
    if (status != 1 || !m_server.openLogin(m_device.appId, login, &request))
        return false;
    auto reply = cfData(m_server.sealReply(
        m_device.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1700000000)));
    int api = -1;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(m_session.get(), reply.get(), &api);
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

void tst_TovraCoreAccount::textsCarryTheirFields()
{
    int status = 0;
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
    request = opened(
        takeText(activeSessionInviteUsersString(m_session.get(), phones.get(), nullptr, &status)));
    QCOMPARE(status, 1);
    QCOMPARE(request.value(QStringLiteral("phones")).toArray(),
        QJsonArray { QStringLiteral("+15550100") });
    QCOMPARE(request.value(QStringLiteral("emails")).toArray(), QJsonArray());

    auto value = cfString(QStringLiteral("+15550101"));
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
    QCOMPARE(request.value(QStringLiteral("proof")).toString(),
        QString::fromLatin1(QByteArrayLiteral("proof-bytes").toBase64()));
    QVERIFY(!QJsonDocument(request).toJson().contains("pw-alice"));

    auto code = cfString(QStringLiteral("654321"));
    request = opened(
        takeText(activeSessionGetConfirmTwoFactorString(m_session.get(), true, code.get())));
    QCOMPARE(request.value(QStringLiteral("disable")).toBool(), true);
    QCOMPARE(request.value(QStringLiteral("code")).toString(), QStringLiteral("654321"));

    auto users = cfStrings({ QStringLiteral("Bob") });
    request
        = opened(takeText(activeSessionGetInitCallString(m_session.get(), users.get(), &status)));
    QCOMPARE(
        request.value(QStringLiteral("users")).toArray(), QJsonArray { QStringLiteral("bob") });
}

void tst_TovraCoreAccount::textsRefuseMissingValues_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("expected");
    QTest::newRow("join without network id") << Build([](TovraSessionCtx *s, int *st) {
        auto ids = cfStrings({ QStringLiteral("n-1") });
        return activeSessionJoinNetworkString(s, nullptr, ids.get(), st);
    }) << -2;
    QTest::newRow("refuse of only empty ids") << Build([](TovraSessionCtx *s, int *st) {
        auto ids = cfStrings({ QString() });
        return activeSessionRefuseNetworkString(s, ids.get(), st);
    }) << -2;
    QTest::newRow("invite of nobody") << Build([](TovraSessionCtx *s, int *st) {
        return activeSessionInviteUsersString(s, nullptr, nullptr, st);
    }) << -2;
    QTest::newRow("link of an unknown type") << Build([](TovraSessionCtx *s, int *st) {
        auto value = cfString(QStringLiteral("x@example.org"));
        return activeSessionIDConnectString(s, value.get(), 3, 0, st);
    }) << -2;
    QTest::newRow("verify without code") << Build([](TovraSessionCtx *s, int *st) {
        auto value = cfString(QStringLiteral("+15550101"));
        return activeSessionIDConnectVerifyString(s, value.get(), nullptr, st);
    }) << -2;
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
    TovraNetworkInvite *info
        = activeSessionGetNetworkInfoResult(m_session.get(), infoReply.get(), &api, &status);
    QVERIFY(info);
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    QCOMPARE(text(info->networkId), QStringLiteral("net-1"));
    QCOMPARE(text(info->image), QStringLiteral("data:image/png;base64,AAAA"));
    QCOMPARE(CFArrayGetCount(info->admins), CFIndex(2));
    freeNetworkInvite(info);

    auto noNetwork = sealed({ { QStringLiteral("api"), 0 } });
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
    freeNetworkInviteArray(invites);

    // A refusal is not an empty list of invitations.
    auto refused = sealed({ { QStringLiteral("api"), 31 } });
    QVERIFY(!activeSessionGetNetworkInvitesResult(m_session.get(), refused.get(), &api, &status));
    QCOMPARE(status, -1);
    QCOMPARE(api, 31);

    auto foreign = cfData(QByteArrayLiteral("not sealed for this device"));
    QVERIFY(!activeSessionGetNetworkInvitesResult(m_session.get(), foreign.get(), &api, &status));
    QCOMPARE(status, -19);
}

void tst_TovraCoreAccount::malformedNetworkRecordsAreUnreadable_data()
{
    QTest::addColumn<QJsonValue>("record");
    QTest::newRow("no id") << QJsonValue(network(QString()));
    QTest::newRow("version past 32 bits") << QJsonValue(network(QStringLiteral("n"), 4294967296.0));
    QTest::newRow("version as text")
        << QJsonValue(network(QStringLiteral("n"), QStringLiteral("3")));
    QTest::newRow("not an object") << QJsonValue(QStringLiteral("net-1"));
}

void tst_TovraCoreAccount::malformedNetworkRecordsAreUnreadable()
{
    QFETCH(QJsonValue, record);
    int status = 0;
    int api = -1;
    auto info = sealed({ { QStringLiteral("api"), 0 }, { QStringLiteral("network"), record } });
    QVERIFY(!activeSessionGetNetworkInfoResult(m_session.get(), info.get(), &api, &status));
    QCOMPARE(status, -19);
    auto invites = sealed(
        { { QStringLiteral("api"), 0 }, { QStringLiteral("invites"), QJsonArray { record } } });
    QVERIFY(!activeSessionGetNetworkInvitesResult(m_session.get(), invites.get(), &api, &status));
    QCOMPARE(status, -19);
}

void tst_TovraCoreAccount::identityAndSuspendReaders()
{
    auto done = sealed({ { QStringLiteral("api"), 0 } });
    auto wrongCode = sealed({ { QStringLiteral("api"), 30 } });
    auto foreign = cfData(QByteArrayLiteral("0"));
    QCOMPARE(tovraIDConnectResult(done.get()), 0);
    QCOMPARE(tovraIDConnectResult(wrongCode.get()), 30);
    // A bare "0" is not a sealed answer: it must not read as done.
    QCOMPARE(tovraIDConnectResult(foreign.get()), 9);

    int status = 0;
    QCOMPARE(tovraSuspendDeviceResult(wrongCode.get(), &status), 30);
    QCOMPARE(status, 1);
    QCOMPARE(tovraSuspendDeviceResult(foreign.get(), &status), -1);
    QCOMPARE(status, -19);
}

QTEST_GUILESS_MAIN(tst_TovraCoreAccount)
#include "tst_TovraCoreAccount.moc"
