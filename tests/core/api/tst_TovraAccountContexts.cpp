// The account requests against the loopback deployment: self info into the device manager,
// device suspension, termination, two-factor authentication and linked identities, each with its
// request on the wire, its reply digested and its texts.

#include "ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraAccountContexts.h"
#include "core/store/TovraDeviceMan.h"
#include "support/world/World.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QtTest>

using tovratest::DeviceDetails;
using tovratest::LinkedIdentity;
using tovratest::TovraLoopbackDeployment;

// Runs the account request contexts one at a time against a loopback server and checks three sides
// of each: the codes and texts in the context, the lists in the session's device manager, and what
// the server received and stored. The accounts and devices are made once and stay for the whole
// class, while a session is opened before each test and closed after it. Most tests start with a
// self info fetch, because a suspension, a termination or a link then changes that loaded state.
// Server state that the setup before each test does not reset, such as a replaced endpoint or a
// terminated account, is put back by the test that changed it.
class tst_TovraAccountContexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selfInfoSortsDevicesAndKeepsThreeIdentitiesPerKind();
    void failedSelfInfoKeepsTheLastList_data();
    void failedSelfInfoKeepsTheLastList();
    void suspendDigestsTheServersAnswer_data();
    void suspendDigestsTheServersAnswer();
    void suspendWithoutUsableEntryIsNotSent_data();
    void suspendWithoutUsableEntryIsNotSent();
    void terminateReadsADecimalReply_data();
    void terminateReadsADecimalReply();
    void twoFactorOnAndOff();
    void linkVerifyAndUnlinkAPhone();
    void requestsNeedASession();

private:
    // Goes through the open session on each call, so it must not be used once a test has closed
    // the session and set the fixture's pointer to null.
    TovraCore::TovraDeviceMan *man() const { return m_fixture.session->deviceMan(); }
    // The requests that reached path so far.
    int count(const QByteArray &path) const;
    // The last request to path, opened; raw gets it as it came.
    QJsonObject lastRequest(
        const QByteArray &path, TovraLoopbackDeployment::Request *raw = nullptr);
    bool fetchSelfInfo();
    TovraLoopbackDeployment &deployment() { return *m_fixture.deployment; }

    tovratest::World m_fixture;
    // Two more devices of alice, beside the one that m_fixture signs in; their app ids are what
    // the list and suspension tests look for.
    tovratest::DeviceAccount m_second;
    tovratest::DeviceAccount m_third;
    // The device of a separate account: an app id that the server knows but that does not belong
    // to alice.
    tovratest::DeviceAccount m_bob;
};

// Runs once for the class. Alice ends up with three devices, which is the number the list tests
// expect, and bob exists only to supply a device outside her account.
void tst_TovraAccountContexts::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    QVERIFY(deployment().addDevice(QStringLiteral("alice"), QStringLiteral("pw-alice"),
        QStringLiteral("sid-alice-2"), &m_second));
    QVERIFY(deployment().addDevice(QStringLiteral("alice"), QStringLiteral("pw-alice"),
        QStringLiteral("sid-alice-3"), &m_third));
    QVERIFY(deployment().createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-bob"), QStringLiteral("sid-bob"), &m_bob));
}

// Opens a session and resets the server state that rows share. Without the reset, a device
// suspended in one row would still be suspended in the next, and identities would pile up between
// tests.
void tst_TovraAccountContexts::init()
{
    QVERIFY(m_fixture.open());
    auto &security = deployment().accountSecurity();
    for (const auto *device : { &m_fixture.alice, &m_second, &m_third })
        security.setDeviceDetails(device->appId, DeviceDetails());
    security.setIdentities(QStringLiteral("alice"), {});
}

void tst_TovraAccountContexts::cleanup()
{
    m_fixture.close();
}

// Compares the end of the path, so whatever stands before the script name does not matter. Callers
// take the number before and after a step and compare the two, instead of expecting an absolute
// number.
int tst_TovraAccountContexts::count(const QByteArray &path) const
{
    int n = 0;
    for (const auto &request : m_fixture.deployment->requests())
        n += request.path.endsWith(path) ? 1 : 0;
    return n;
}

// Walks the request log from its end, so the first match is the newest request. The result is an
// empty object both when nothing reached the path and when the request could not be opened; a
// check against a non-empty text then fails.
QJsonObject tst_TovraAccountContexts::lastRequest(
    const QByteArray &path, TovraLoopbackDeployment::Request *raw)
{
    const auto requests = deployment().requests();
    for (int i = requests.size() - 1; i >= 0; --i) {
        if (!requests.at(i).path.endsWith(path))
            continue;
        // Copied before the opening is tried, so the caller has the request as it came even if it
        // cannot be opened. With no match, raw is left as it was.
        if (raw)
            *raw = requests.at(i);
        TovraLoopbackDeployment::SessionRequest opened;
        return deployment().openSessionRequest(requests.at(i), &opened) ? opened.body
                                                                        : QJsonObject();
    }
    return {};
}

// Brings the device manager to a fresh, loaded state. Two results are needed: run tells that the
// context completed, which it also does for a refused request, and succeeded tells that the answer
// was good.
bool tst_TovraAccountContexts::fetchSelfInfo()
{
    TovraAccountInfoGetContext context;
    return m_fixture.run(&context) && context.succeeded();
}

// Fills the server with devices and identities whose order and number force the sorting and the
// limit to show, fetches them once, and then fetches again to see that nothing is carried over.
void tst_TovraAccountContexts::selfInfoSortsDevicesAndKeepsThreeIdentitiesPerKind()
{
    auto &security = deployment().accountSecurity();
    // The own device gets the oldest time, 100 against 500, so it can only come first because it
    // is this device and not by its last login.
    security.setDeviceDetails(
        m_fixture.alice.appId, { QStringLiteral("This one"), {}, 100, false });
    // This device and the next share the time 500, so only the descriptions can order them: Alpha
    // comes before Zeta, the reverse of the order in which the devices were added.
    security.setDeviceDetails(m_second.appId, { QStringLiteral("Zeta"), {}, 500, false });
    security.setDeviceDetails(m_third.appId, { QStringLiteral("Alpha"), {}, 500, true });
    // A type the program does not know is kept as a phone; a fourth phone finds no slot.
    security.setIdentities(QStringLiteral("alice"),
        { { QStringLiteral("+15550000"), 5, false }, { QStringLiteral("+15550001"), 2, true },
            { QStringLiteral("a@example.org"), 1, true }, { QStringLiteral("+15550002"), 2, false },
            { QStringLiteral("+15550003"), 2, false } });

    TovraAccountInfoGetContext context;
    QVERIFY(m_fixture.run(&context));
    QVERIFY(context.succeeded());
    QVERIFY(context.errorText.isEmpty());
    QVERIFY(man()->loaded());

    TovraLoopbackDeployment::Request raw;
    QCOMPARE(lastRequest("/getSelfInfo.php", &raw).value(QStringLiteral("op")).toString(),
        QStringLiteral("getSelfInfo"));
    // The body has two parts in a fixed order: the sealed JSON, then the sender's app id in
    // readable form, which is why it can be compared here without opening anything.
    QCOMPARE(raw.parts.size(), 2);
    QCOMPARE(raw.parts.at(0).name, QByteArrayLiteral("json_secure"));
    QCOMPARE(raw.parts.at(1).name, QByteArrayLiteral("json_id"));
    QCOMPARE(QString::fromUtf8(raw.parts.at(1).body), m_fixture.alice.appId);

    // This device first, although the others signed in later; equal times by description.
    QStringList order;
    for (const TovraDeviceInfo *device : man()->devices())
        order << device->appId;
    QCOMPARE(order, (QStringList { m_fixture.alice.appId, m_third.appId, m_second.appId }));
    const TovraDeviceInfo *third = man()->findDevice(m_third.appId);
    QVERIFY(third);
    QCOMPARE(third->secondText, QStringLiteral("Alpha"));
    QCOMPARE(third->lastLogin, 500);
    QVERIFY(third->hidden);
    // Three devices are listed and one is hidden, which leaves two active ones. A hidden device
    // stays in devices() and can still be found by its app id.
    QCOMPARE(man()->activeDevices().size(), 2);
    // The cast only serves the lookup, as the list holds non-const pointers; the device is not
    // changed.
    QVERIFY(!man()->activeDevices().contains(const_cast<TovraDeviceInfo *>(third)));
    QVERIFY(!man()->ownDeviceId().isEmpty());
    QCOMPARE(man()->ownDeviceId(), man()->devices().first()->deviceId);

    // Four of the five identities count as phones: the three of type 2 and the one of type 5. The
    // first three in the server's order are kept, so +15550003 is dropped, while the e-mail
    // address is counted under its own type.
    QStringList phones;
    for (const TovraExternalId &id : man()->identities(2))
        phones << id.value;
    QCOMPARE(phones,
        (QStringList { QStringLiteral("+15550000"), QStringLiteral("+15550001"),
            QStringLiteral("+15550002") }));
    QCOMPARE(man()->identities(1).size(), 1);
    // flag carries the confirmed mark of the server's entry.
    QVERIFY(man()->identities(1).first().flag);

    // The next fetch starts from nothing: what the server no longer lists is gone.
    security.setIdentities(QStringLiteral("alice"), {});
    QVERIFY(fetchSelfInfo());
    QVERIFY(man()->identities(2).isEmpty());
    // Three again and not six: a fetch replaces the device list and does not append to it.
    QCOMPARE(man()->devices().size(), 3);
}

void tst_TovraAccountContexts::failedSelfInfoKeepsTheLastList_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("drop");
    // The two ways to fail are kept apart: the first row answers with an error status, the second
    // has the good status 200, so that only the dropped connection can make it fail.
    QTest::newRow("server error") << 500 << false;
    QTest::newRow("connection dropped") << 200 << true;
}

// A fetch that fails leaves the devices and identities of the last good one: the device manager
// keeps offering them (a suspension finds its device) and says why the list is not fresh.
void tst_TovraAccountContexts::failedSelfInfoKeepsTheLastList()
{
    QFETCH(int, httpStatus);
    QFETCH(bool, drop);
    auto &security = deployment().accountSecurity();
    const QString alice = QStringLiteral("alice");
    security.setIdentities(alice, { { QStringLiteral("+15550001"), 2, true } });
    QVERIFY(fetchSelfInfo());
    // Takes the app ids as strings, so the list before the failure can be compared with the one
    // after it without relying on the device objects.
    const auto appIds = [this] {
        QStringList ids;
        for (const TovraDeviceInfo *device : man()->devices())
            ids << device->appId;
        return ids;
    };
    const auto phones = [this] {
        QStringList values;
        for (const TovraIdentityEntry &entry : man()->identities(2))
            values << entry.value;
        return values;
    };
    const QStringList devicesBefore = appIds();
    QCOMPARE(devicesBefore.size(), 3);
    QCOMPARE(phones(), QStringList { QStringLiteral("+15550001") });

    const QByteArray path("/getSelfInfo.php");
    // The normal handler is kept before it is replaced. The guard registers it again on exit, also
    // when a failing check returns early; the deployment is shared, so later tests would otherwise
    // get the refusal.
    const auto served = deployment().endpoint(path);
    const auto restore
        = qScopeGuard([this, path, served] { deployment().addEndpoint(path, served); });
    TovraLoopbackDeployment::Reply refusal;
    refusal.status = httpStatus;
    refusal.drop = drop;
    // The reply is captured by value because the handler stays registered after this statement and
    // must not depend on a local object.
    deployment().addEndpoint(
        path, [refusal](const TovraLoopbackDeployment::Request &) { return refusal; });
    TovraAccountInfoGetContext failed;
    // run is true although the fetch fails: it reports that the context came to its end, not that
    // the server agreed.
    QVERIFY(m_fixture.run(&failed));
    QVERIFY(!failed.succeeded());
    QVERIFY(!failed.errorString().isEmpty());
    QCOMPARE(appIds(), devicesBefore);
    QCOMPARE(phones(), QStringList { QStringLiteral("+15550001") });
    // loaded() stays true, so a failed fetch does not mark the kept list as stale, unlike a
    // successful suspension or termination.
    QVERIFY(man()->loaded());
    QVERIFY(man()->findDevice(m_second.appId));

    // The next good answer replaces both lists whole: an identity gone on the server goes here.
    deployment().addEndpoint(path, served);
    security.setIdentities(alice, { { QStringLiteral("+15550002"), 2, false } });
    QVERIFY(fetchSelfInfo());
    QCOMPARE(appIds(), devicesBefore);
    QCOMPARE(phones(), QStringList { QStringLiteral("+15550002") });
}

void tst_TovraAccountContexts::suspendDigestsTheServersAnswer_data()
{
    QTest::addColumn<bool>("ownAccount");
    QTest::addColumn<int>("apiStatus");
    QTest::newRow("another device of the account") << true << 0;
    QTest::newRow("a device of another account") << false << 5;
}

// Checks one suspension from both ends: the code digested by the context and the suspended mark on
// the server. The same row value says which of the two outcomes is due.
void tst_TovraAccountContexts::suspendDigestsTheServersAnswer()
{
    QFETCH(bool, ownAccount);
    QFETCH(int, apiStatus);
    QVERIFY(fetchSelfInfo());
    // Only the app id is filled in, which shows that a suspension needs nothing else from the
    // entry. The entry is declared before the context that points to it and so outlives it.
    TovraDeviceInfo entry;
    entry.appId = ownAccount ? m_second.appId : m_bob.appId;

    TovraDeviceSuspendContext context(&entry);
    QVERIFY(m_fixture.run(&context));
    QCOMPARE(context.apiStatus, apiStatus);
    QCOMPARE(context.succeeded(), apiStatus == 0);
    QCOMPARE(lastRequest("/doSuspend.php").value(QStringLiteral("app_id")).toString(), entry.appId);
    const auto &security = deployment().accountSecurity();
    // In the first row alice's second device must be suspended, in the second it must not be;
    // bob's device stays untouched in both, even when it is the one asked for.
    QCOMPARE(security.deviceDetails(m_second.appId).suspended, ownAccount);
    QVERIFY(!security.deviceDetails(m_bob.appId).suspended);
    // A success makes the loaded list stale, because the manager still shows the device as it was;
    // the next fetch brings it back as hidden. A refusal changed nothing on the server, so the
    // list stays valid.
    if (apiStatus == 0) {
        QVERIFY(context.errorText.isEmpty());
        QVERIFY(!man()->loaded()); // stale until the next fetch
        QVERIFY(fetchSelfInfo());
        QVERIFY(man()->findDevice(m_second.appId)->hidden);
    } else {
        QCOMPARE(context.errorText, QStringLiteral("Device not in the account"));
        QVERIFY(man()->loaded());
    }
}

void tst_TovraAccountContexts::suspendWithoutUsableEntryIsNotSent_data()
{
    QTest::addColumn<bool>("withEntry");
    QTest::addColumn<int>("status");
    // Two different codes for two local failures: -2 for an entry that names no device and -1 for
    // a null entry.
    QTest::newRow("entry with an empty app id") << true << -2;
    QTest::newRow("no entry") << false << -1;
}

// The context still completes, so a caller waiting for its end is not left hanging, but the
// request count shows that nothing was sent. The code is found both in the context and in the
// device manager.
void tst_TovraAccountContexts::suspendWithoutUsableEntryIsNotSent()
{
    QFETCH(bool, withEntry);
    QFETCH(int, status);
    const int before = count("/doSuspend.php");
    TovraDeviceInfo entry;
    TovraDeviceSuspendContext context(withEntry ? &entry : nullptr);
    QVERIFY(m_fixture.run(&context));
    QVERIFY(!context.succeeded());
    QCOMPARE(context.status, status);
    QCOMPARE(man()->status(), status);
    QCOMPARE(count("/doSuspend.php"), before);
}

// With override false the server judges the proof itself and the reply column is not used. With
// override true the reply is given word for word, to test how the context reads it.
void tst_TovraAccountContexts::terminateReadsADecimalReply_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("override");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("apiStatus");
    QTest::addColumn<QString>("errorText");
    const QString right = QStringLiteral("pw-alice");
    QTest::newRow("proof of the password") << right << false << QByteArray() << 0 << QString();
    QTest::newRow("proof of another password")
        << QStringLiteral("pw-wrong") << false << QByteArray() << 13
        << QStringLiteral("Either the username or password you entered was invalid.");
    // The line end after the digit must not spoil the number.
    QTest::newRow("bare 0") << right << true << QByteArrayLiteral("0\n") << 0 << QString();
    QTest::newRow("code 5") << right << true << QByteArrayLiteral("5") << 5
                            << QStringLiteral("Device not in the account");
    // Text and an empty reply are no numbers and become 9. The difference matters because a failed
    // conversion in Qt yields 0, which would read as a successful termination.
    QTest::newRow("text") << right << true << QByteArrayLiteral("done") << 9
                          << QStringLiteral("Validation Error");
    QTest::newRow("empty") << right << true << QByteArray() << 9
                           << QStringLiteral("Validation Error");
}

// Sends one termination per row and checks the reading of the reply, the state of the device
// manager, what went over the wire and whether the server really ended the account.
void tst_TovraAccountContexts::terminateReadsADecimalReply()
{
    QFETCH(QString, password);
    QFETCH(bool, override);
    QFETCH(QByteArray, reply);
    QFETCH(int, apiStatus);
    QFETCH(QString, errorText);
    auto &security = deployment().accountSecurity();
    // Queued before the fetch below, which still has to succeed: the override waits for the next
    // plain reply, and the self info answer does not use it up.
    if (override)
        security.overrideNextPlainReply(reply);
    QVERIFY(fetchSelfInfo());
    const QByteArray proof
        = tovratest::TovraAccountTestServer::passwordProof(QStringLiteral("alice"), password);

    TovraTerminateAccountContext context(password, proof);
    QVERIFY(m_fixture.run(&context));
    QCOMPARE(context.apiStatus, apiStatus);
    // status is 1 in each row, also for refusals and unreadable replies: it tells that the request
    // went through, while apiStatus holds the verdict.
    QCOMPARE(context.status, 1);
    QCOMPARE(context.succeeded(), apiStatus == 0);
    QCOMPARE(context.errorText, errorText);
    // Only a termination read as 0 makes the list stale; with code 5, 9 or 13 it stays loaded.
    QCOMPARE(man()->loaded(), apiStatus != 0);

    TovraLoopbackDeployment::Request raw;
    const QJsonObject request = lastRequest("/doKill.php", &raw);
    QCOMPARE(
        request.value(QStringLiteral("proof")).toString(), QString::fromLatin1(proof.toBase64()));
    QCOMPARE(
        QString::fromUtf8(TovraLoopbackDeployment::part(raw, "json_id")), m_fixture.alice.appId);
    // The password must not leave the program, only the proof made from it. The raw body alone
    // would prove little since the JSON in it is sealed, so the opened request is searched as
    // well.
    QVERIFY(!raw.body.contains(password.toUtf8()));
    QVERIFY(!QJsonDocument(request).toJson().contains(password.toUtf8()));

    // An overridden reply of 0 convinces the context, but the server did not act on it. Only the
    // row with the right proof and the server's own answer ends the account.
    const bool terminated = !override && apiStatus == 0;
    QCOMPARE(security.isTerminated(QStringLiteral("alice")), terminated);
    if (terminated) {
        // A terminated account is no longer served.
        TovraAccountInfoGetContext after;
        QVERIFY(m_fixture.run(&after));
        QVERIFY(!after.succeeded());
        // Alice is shared by the class. Left terminated, she would make the self info fetch at the
        // start of the next row fail.
        security.reinstate(QStringLiteral("alice"));
    }
}

// Walks one account through a chain of requests in which each step builds on the state left by the
// one before, so the order of the steps cannot be changed.
void tst_TovraAccountContexts::twoFactorOnAndOff()
{
    auto &security = deployment().accountSecurity();
    security.setAuthenticatorCode(QStringLiteral("alice"), QStringLiteral("246810"));
    struct Step
    {
        QString code;
        bool disable;
        // Null means that the server's own reply is used; a value replaces the next plain reply.
        QByteArray override;
        int apiStatus;
        QString errorText;
        bool activeAfter;
    };
    // The mark goes off, on, on, on, off: a wrong code leaves it off, the right code turns it on,
    // enabling again is refused with 53, an unreadable reply to disabling leaves it on, and the
    // last step turns it off. The account is thus left with two-factor authentication off for
    // later tests.
    const Step steps[] = {
        { QStringLiteral("111111"), false, {}, 30, QStringLiteral("Wrong cell auth code"), false },
        { QStringLiteral("246810"), false, {}, 0, {}, true },
        { QStringLiteral("246810"), false, {}, 53,
            QStringLiteral(
                "Two-factor authentication already enabled, 2FA configuration request denied."),
            true },
        { QStringLiteral("246810"), true, QByteArrayLiteral("off"), 9,
            QStringLiteral("Validation Error"), true },
        { QStringLiteral("246810"), true, {}, 0, {}, false },
    };
    for (const Step &step : steps) {
        if (!step.override.isNull())
            security.overrideNextPlainReply(step.override);
        TovraConfirmTwoFactor context(step.code, step.disable);
        QVERIFY(m_fixture.run(&context));
        QCOMPARE(context.apiStatus, step.apiStatus);
        QCOMPARE(context.errorText, step.errorText);
        // Asked from the server and not from the context, so a context that reads success without
        // any effect on the server would be noticed.
        QCOMPARE(security.twoFactorActive(QStringLiteral("alice")), step.activeAfter);
        const QJsonObject request = lastRequest("/confirmTwoFactor.php");
        QCOMPARE(request.value(QStringLiteral("disable")).toBool(), step.disable);
        QCOMPARE(request.value(QStringLiteral("code")).toString(), step.code);
    }
}

// Follows one phone number from linking through a wrong and a right code to its removal, comparing
// the entry in the device manager with the one on the server.
void tst_TovraAccountContexts::linkVerifyAndUnlinkAPhone()
{
    const QString phone = QStringLiteral("+15550123");
    const QString alice = QStringLiteral("alice");
    auto &security = deployment().accountSecurity();
    QVERIFY(fetchSelfInfo());

    // The last argument chooses the direction: false links the value, true removes it. Both go to
    // the same endpoint and differ in the remove field.
    TovraLinkExternalIDContext link(2, phone, false);
    QVERIFY(m_fixture.run(&link));
    QVERIFY(link.succeeded());
    QJsonObject request = lastRequest("/linkExternalID.php");
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("idConnect"));
    QCOMPARE(request.value(QStringLiteral("value")).toString(), phone);
    QCOMPARE(request.value(QStringLiteral("type")).toInt(), 2);
    QCOMPARE(request.value(QStringLiteral("remove")).toBool(), false);
    // The entry appears in the device manager without a new fetch, and its flag stays false until
    // a code has been accepted.
    QVERIFY(man()->findExternalId(2, phone, false));
    QVERIFY(!man()->findExternalId(2, phone, false)->flag);

    TovraVerifyExternalIDContext wrong(2, phone, QStringLiteral("000000"));
    QVERIFY(m_fixture.run(&wrong));
    QCOMPARE(wrong.apiStatus, 30);
    QCOMPARE(wrong.errorText, QStringLiteral("Wrong cell auth code"));
    QVERIFY(!man()->findExternalId(2, phone, false)->flag);

    // The server's pending code stands for the message that the owner of the phone would receive.
    const QString code = security.pendingCode(alice, phone);
    QVERIFY(!code.isEmpty());
    TovraVerifyExternalIDContext verify(2, phone, code);
    QVERIFY(m_fixture.run(&verify));
    QVERIFY(verify.succeeded());
    QCOMPARE(
        lastRequest("/verifyUserRegistrationCode.php").value(QStringLiteral("code")).toString(),
        code);
    QVERIFY(man()->findExternalId(2, phone, false)->flag);
    QVERIFY(security.identities(alice).first().confirmed);

    // Linking it again replaces the entry and it waits for a new code.
    TovraLinkExternalIDContext again(2, phone, false);
    QVERIFY(m_fixture.run(&again));
    QVERIFY(again.succeeded());
    // One entry and not two: the same type and value replace the earlier entry, and the
    // confirmation it had is lost.
    QCOMPARE(man()->identities(2).size(), 1);
    QVERIFY(!man()->findExternalId(2, phone, false)->flag);

    TovraLinkExternalIDContext unlink(2, phone, true);
    QVERIFY(m_fixture.run(&unlink));
    QVERIFY(unlink.succeeded());
    QCOMPARE(lastRequest("/linkExternalID.php").value(QStringLiteral("remove")).toBool(), true);
    QVERIFY(!man()->findExternalId(2, phone, false));
    QVERIFY(security.identities(alice).isEmpty());

    // The number is no longer in the device manager, so the second removal is refused locally. The
    // context gets its error text, and the count shows that no request left.
    const int sent = count("/linkExternalID.php");
    TovraLinkExternalIDContext twice(2, phone, true);
    QVERIFY(m_fixture.run(&twice));
    QVERIFY(!twice.succeeded());
    QCOMPARE(twice.errorText, QStringLiteral("Link already removed."));
    QCOMPARE(count("/linkExternalID.php"), sent);
}

// Without a session the contexts can still be made and run; each completes as failed and sends
// nothing.
void tst_TovraAccountContexts::requestsNeedASession()
{
    TovraCore::TovraSession::closeSession(true);
    // The fixture's pointer would otherwise go on naming the closed session, also when cleanup
    // closes the fixture.
    m_fixture.session = nullptr;
    // Counts requests to any path, so one comparison at the end covers the three contexts.
    const int before = deployment().requests().size();
    TovraAccountInfoGetContext info;
    TovraConfirmTwoFactor twoFactor(QStringLiteral("246810"), false);
    TovraTerminateAccountContext kill(QStringLiteral("pw-alice"), QByteArrayLiteral("proof"));
    QVERIFY(m_fixture.run(&info));
    QVERIFY(m_fixture.run(&twoFactor));
    QVERIFY(m_fixture.run(&kill));
    QVERIFY(!info.succeeded());
    QVERIFY(!twoFactor.succeeded());
    QVERIFY(!kill.succeeded());
    QCOMPARE(deployment().requests().size(), before);
}

// Builds a main function without a GUI application. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TovraAccountContexts)
#include "tst_TovraAccountContexts.moc"
