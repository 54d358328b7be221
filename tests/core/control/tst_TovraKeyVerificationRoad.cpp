// Identity verification end to end on the loopback deployment, with the program's message service
// and key verification manager: Alice, Bob and Carol each hold the verify info of a recorded video.
// Alice asks Bob, Bob accepts, Alice approves: both hold the other verified and compute the same
// phrases. A later answer that names another key than the account's own is not taken and leaves
// the conversation as after a key change; a declined and a postponed request end as they should.
// Devices take turns, each with its own database. These devices run without the program's sign-in
// session, which the video download needs: the fetch a received request or accept starts ends in
// the error state here (its success is covered with the download request's own tests and the
// manager's), and the user answers from there.

#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/ControlTestSupport.h"
#include "core/control/TovraKeyVerificationMessage.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/runtime/TovraDirectories.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ControlTest;
using TovraCore::TovraKeyVerificationMgr;
using Kvm = TovraCore::TovraKeyVerificationMessage;

class tst_TovraKeyVerificationRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void requestAcceptedVerifiesBothSides();
    void answerNamingAnotherKeyUndoesTheVerification();
    void declinedRequest();
    void postponedRequestStaysWithThisAccount();

private:
    static TovraKeyVerificationMgr *manager() { return runtimeKeyVerificationMgr(); }
    // The device signs in with its database and its own verify info (a fresh session has none).
    bool turn(const DeviceAccount &device);
    bool recordVideo(const DeviceAccount &device);
    // The one-to-one conversation with the user, on the signed-in device; the user checked with
    // the server first, so that the device can send to them.
    TovraConvo *oneToOneWith(const QString &name);
    bool waitForSend();
    // The signed-in device receives what waits for it; the conversation once the arrival has
    // brought it to the state and last kind given (null when it does not come to that).
    TovraConvo *arrived(
        const DeviceAccount &device, const QString &vGroupID, int state, int lastKind);

    RoomWorld m_world;
    QString m_convoAB;
    QStringList m_bobSeenByAlice, m_aliceOwn, m_aliceSeenByBob, m_bobOwn;
    QHash<QString, QByteArray> m_verifyInfo; // sealed verify info by user name
};

void tst_TovraKeyVerificationRoad::initTestCase()
{
    QVERIFY(m_world.setUp(QStringLiteral("tst_TovraKeyVerificationRoad")));
    QVERIFY(manager());
    // Alice's device keeps its one-time keys in the database it uses here as well.
    QVERIFY(turn(m_world.world.alice) && m_world.world.storeKeys(m_world.world.alice.appId));
    for (const DeviceAccount *device : { &m_world.world.alice, &m_world.bob, &m_world.carol })
        QVERIFY2(recordVideo(*device), qPrintable(device->userName));
}

void tst_TovraKeyVerificationRoad::cleanupTestCase()
{
    m_world.tearDown();
}

bool tst_TovraKeyVerificationRoad::turn(const DeviceAccount &device)
{
    if (!m_world.become(device.appId))
        return false;
    const QByteArray info = m_verifyInfo.value(device.userName);
    if (!info.isEmpty())
        tovraSetVerifyInfo(QString::fromLatin1(info.toBase64()));
    return true;
}

bool tst_TovraKeyVerificationRoad::recordVideo(const DeviceAccount &device)
{
    if (!turn(device))
        return false;
    // The account's verify info as an upload leaves it: a data key and the hash of the video.
    if (tovraEncryptVerificationData("ftypmp42 the video of " + device.userName.toUtf8()).isEmpty())
        return false;
    const QByteArray info = tovraCommitDefaultVerifyInfo();
    m_verifyInfo.insert(device.userName, info);
    return !info.isEmpty() && !tovraContextVerifyDataKey().isEmpty();
}

TovraConvo *tst_TovraKeyVerificationRoad::oneToOneWith(const QString &name)
{
    TovraUser *peer = RoomWorld::user(name);
    if (!peer || !RoomWorld::validate({ peer }))
        return nullptr;
    return World::conversation({ peer }, TovraConvo::OneToOne, 86400);
}

TovraConvo *tst_TovraKeyVerificationRoad::arrived(
    const DeviceAccount &device, const QString &vGroupID, int state, int lastKind)
{
    if (!m_world.receive(device.appId))
        return nullptr;
    TovraConvo *convo = nullptr;
    // The commit worker applies what came after the check has handed it over.
    QTest::qWaitFor(
        [&] {
            convo = TovraConvo::findConvo(vGroupID);
            return convo && convo->guiVerificationState == state
                && convo->keyVerLastMsgType == lastKind;
        },
        30000);
    return convo && convo->guiVerificationState == state && convo->keyVerLastMsgType == lastKind
        ? convo
        : nullptr;
}

bool tst_TovraKeyVerificationRoad::waitForSend()
{
    QSignalSpy done(manager(), &TovraKeyVerificationMgr::signalRequestCompleted);
    return done.wait(20000);
}

void tst_TovraKeyVerificationRoad::requestAcceptedVerifiesBothSides()
{
    using M = TovraKeyVerificationMgr;
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &bob = m_world.bob;

    // Alice asks.
    QVERIFY(turn(alice));
    TovraConvo *convo = oneToOneWith(QStringLiteral("bob"));
    QVERIFY(convo);
    m_convoAB = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateRequestSent));

    // Bob receives the request (its video fetch cannot run here) and accepts.
    QVERIFY(turn(bob));
    convo = arrived(bob, m_convoAB, M::keyVerStateError, Kvm::KindRequest);
    QVERIFY(convo);
    TovraUser *aliceSeen = RoomWorld::user(QStringLiteral("alice"));
    QCOMPARE(aliceSeen->Verified, TovraUser::kPending);
    QCOMPARE(manager()->getVideoEncryptionKey(convo).size(), 32);
    QVERIFY(manager()->acceptVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDone));
    QCOMPARE(aliceSeen->Verified, TovraUser::kVerified);
    m_aliceSeenByBob = manager()->userWords(aliceSeen, 1);
    m_bobOwn = manager()->userWords(nullptr, 1);

    // Alice receives the acceptance and approves Bob's video.
    QVERIFY(turn(alice));
    convo = arrived(alice, m_convoAB, M::keyVerStateError, Kvm::KindAccept);
    QVERIFY(convo);
    TovraUser *bobSeen = RoomWorld::user(QStringLiteral("bob"));
    QVERIFY(manager()->acceptVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDone));
    QCOMPARE(bobSeen->Verified, TovraUser::kVerified);
    m_bobSeenByAlice = manager()->userWords(bobSeen, 1);
    m_aliceOwn = manager()->userWords(nullptr, 1);

    // Bob hears of the completion; both sides read the same phrases for each account.
    QVERIFY(turn(bob));
    convo = arrived(bob, m_convoAB, M::keyVerStateDone, Kvm::KindComplete);
    QVERIFY(convo);
    QCOMPARE(RoomWorld::user(QStringLiteral("alice"))->Verified, TovraUser::kVerified);
    QCOMPARE(m_aliceOwn.size(), 2);
    QCOMPARE(m_bobOwn.size(), 2);
    QCOMPARE(m_aliceSeenByBob, m_aliceOwn);
    QCOMPARE(m_bobSeenByAlice, m_bobOwn);
    QVERIFY(m_aliceOwn != m_bobOwn);
}

void tst_TovraKeyVerificationRoad::answerNamingAnotherKeyUndoesTheVerification()
{
    using M = TovraKeyVerificationMgr;
    QVERIFY(!m_convoAB.isEmpty());
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &bob = m_world.bob;

    // Bob asks again; Alice's device meanwhile holds another signing key for Bob than his own.
    QVERIFY(turn(bob));
    TovraConvo *convo = TovraConvo::findConvo(m_convoAB);
    QVERIFY(convo);
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    QVERIFY(turn(alice));
    convo = arrived(alice, m_convoAB, M::keyVerStateError, Kvm::KindRequest);
    QVERIFY(convo);
    TovraUser *bobSeen = RoomWorld::user(QStringLiteral("bob"));
    const QByteArray otherKey
        = m_world.world.deployment->accounts().userSigningKey(QStringLiteral("carol"));
    QVERIFY(!otherKey.isEmpty() && otherKey != bobSeen->signingKey());
    bobSeen->userSigningKey = otherKey;
    QCOMPARE(bobSeen->signingKey(), otherKey);
    QVERIFY(manager()->acceptVerification(convo)); // approves the key it holds
    QVERIFY(waitForSend());

    // The answer names a key that is not Bob's: he does not take it as a verification.
    QVERIFY(turn(bob));
    convo = TovraConvo::findConvo(m_convoAB);
    QVERIFY(convo);
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateRequestSent));
    QCOMPARE(RoomWorld::user(QStringLiteral("alice"))->Verified, TovraUser::kUnverified);
    convo = arrived(bob, m_convoAB, M::keyVerStateNone, 0);
    QVERIFY(convo);
    QCOMPARE(RoomWorld::user(QStringLiteral("alice"))->Verified, TovraUser::kUnknown);
    QVERIFY(!manager()->acceptVerification(convo)); // nothing left to approve
}

void tst_TovraKeyVerificationRoad::declinedRequest()
{
    using M = TovraKeyVerificationMgr;
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &carol = m_world.carol;
    QVERIFY(turn(alice));
    TovraConvo *convo = oneToOneWith(QStringLiteral("carol"));
    QVERIFY(convo);
    const QString id = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    QVERIFY(turn(carol));
    convo = arrived(carol, id, M::keyVerStateError, Kvm::KindRequest);
    QVERIFY(convo);
    QVERIFY(manager()->declineVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDeclined));
    QCOMPARE(RoomWorld::user(QStringLiteral("alice"))->Verified, TovraUser::kUnknown);

    QVERIFY(turn(alice));
    convo = arrived(alice, id, M::keyVerStateDeclined, Kvm::KindDecline);
    QVERIFY(convo);
    QCOMPARE(RoomWorld::user(QStringLiteral("carol"))->Verified, TovraUser::kUnverified);
    QVERIFY(!manager()->acceptVerification(convo));
}

void tst_TovraKeyVerificationRoad::postponedRequestStaysWithThisAccount()
{
    using M = TovraKeyVerificationMgr;
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &carol = m_world.carol;
    QVERIFY(turn(carol));
    TovraConvo *convo = oneToOneWith(QStringLiteral("alice"));
    QVERIFY(convo);
    const QString id = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    QVERIFY(turn(alice));
    convo = arrived(alice, id, M::keyVerStateError, Kvm::KindRequest);
    QVERIFY(convo);
    QCOMPARE(RoomWorld::user(QStringLiteral("carol"))->Verified, TovraUser::kPending);
    const QStringList waitingForCarol = m_world.world.deployment->waiting(carol.appId);
    QVERIFY(manager()->postponeVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDone));
    QCOMPARE(convo->keyVerLastMsgType, 0);
    QVERIFY(!manager()->acceptVerification(convo));
    // Carol hears nothing of it: her side still waits for an answer.
    QCOMPARE(m_world.world.deployment->waiting(carol.appId), waitingForCarol);
    QVERIFY(turn(carol));
    QVERIFY(m_world.receive(carol.appId));
    convo = TovraConvo::findConvo(id);
    QVERIFY(convo);
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateRequestSent));
}

QTEST_GUILESS_MAIN(tst_TovraKeyVerificationRoad)
#include "tst_TovraKeyVerificationRoad.moc"
