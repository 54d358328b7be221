// Identity verification end to end on the loopback deployment, with the program's message service
// and key verification manager: Alice, Bob, Carol and Dave each upload a recorded video. Alice
// asks Bob, Bob's device fetches her video for review, he accepts, Alice reviews his and approves:
// both hold the other verified and compute the same phrases. A verified account that starts over
// with a new signing key is no longer verified once the other side looks it up again. A video
// changed on the server is refused and not kept. A later answer that names another key than the
// account's own is not taken and leaves the conversation as after a key change; a declined, a
// postponed and a "not now" request end as they should. Devices take turns, each with its own
// database; the video converter is a stand-in that copies.

#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/ControlTestSupport.h"
#include "core/control/TovraKeyVerificationMessage.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/control/VerifyVideoSupport.h"
#include "core/runtime/TovraDirectories.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ControlTest;
using TovraCore::TovraKeyVerificationMgr;
using tovratest::World;
using Kvm = TovraCore::TovraKeyVerificationMessage;

class tst_TovraKeyVerificationRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void requestAcceptedVerifiesBothSides();
    void keyChangeAfterVerificationIsDetected();
    void answerNamingAnotherKeyUndoesTheVerification();
    void declinedRequest();
    void postponedRequestStaysWithThisAccount();
    void videoChangedOnTheServerIsRefused();
    void notNowAnswerReachesTheManager();

private:
    static TovraKeyVerificationMgr *manager() { return runtimeKeyVerificationMgr(); }
    // The device signs in with its database and its own verify info (a fresh session has none).
    // The one-to-one conversation with the user, on the signed-in device; the user checked with
    // the server first, so that the device can send to them.
    TovraConvo *oneToOneWith(const QString &name);
    bool waitForSend();
    // The user's video as the fetch left it for playing; empty when there is none.
    static QByteArray playable(TovraUser *user)
    {
        QFile file(
            TovraVerificationVideo::verificationVideoPath(user ? user->userId() : QString()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The signed-in device receives what waits for it; the conversation once the arrival has
    // brought it to the state and last kind given (null when it does not come to that).
    TovraConvo *arrived(
        const DeviceAccount &device, const QString &vGroupID, int state, int lastKind);

    RoomWorld m_world;
    VerifyVideoTurns m_videos { m_world };
    DeviceAccount m_dave;
    QString m_convoAB;
    QStringList m_bobSeenByAlice, m_aliceOwn, m_aliceSeenByBob, m_bobOwn;
    QTemporaryDir m_bin; // the stand-in video converter
};

void tst_TovraKeyVerificationRoad::initTestCase()
{
    // The converter the fetch runs to make the video playable: a copy.
    QVERIFY(m_bin.isValid());
    QFile converter(m_bin.filePath(QStringLiteral("ffmpeg")));
    QVERIFY(converter.open(QIODevice::WriteOnly));
    converter.write("#!/bin/sh\n[ \"$1\" = -y ] && [ \"$2\" = -i ] || exit 4\ncp \"$3\" \"$4\"\n");
    converter.close();
    QVERIFY(converter.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("PATH", m_bin.path().toLocal8Bit() + ":/bin:/usr/bin");
    m_world.withProgramSession = true;
    QVERIFY(m_world.setUp(QStringLiteral("tst_TovraKeyVerificationRoad")));
    QVERIFY(manager());
    // Alice's device keeps its one-time keys in the database it uses here as well.
    QVERIFY(
        m_videos.turn(m_world.world.alice) && m_world.world.storeKeys(m_world.world.alice.appId));
    QVERIFY(m_world.addDevice(QStringLiteral("dave"), QStringLiteral("sid-d1"), &m_dave));
    for (const DeviceAccount *device :
        { &m_world.world.alice, &m_world.bob, &m_world.carol, &m_dave })
        QVERIFY2(m_videos.record(*device), qPrintable(device->userName));
}

void tst_TovraKeyVerificationRoad::cleanupTestCase()
{
    m_world.tearDown();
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
    QVERIFY(m_videos.turn(alice));
    TovraConvo *convo = oneToOneWith(QStringLiteral("bob"));
    QVERIFY(convo);
    m_convoAB = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateRequestSent));

    // Bob receives the request; his device fetches Alice's video for him to review, and he
    // accepts.
    QVERIFY(m_videos.turn(bob));
    convo = arrived(bob, m_convoAB, M::keyVerStateReviewVideo, Kvm::KindRequest);
    QVERIFY(convo);
    TovraUser *aliceSeen = RoomWorld::user(QStringLiteral("alice"));
    QCOMPARE(aliceSeen->Verified, TovraUser::kPending);
    QCOMPARE(playable(aliceSeen), QByteArray("ftypmp42 the video of alice"));
    QCOMPARE(manager()->getVideoEncryptionKey(convo).size(), 32);
    QVERIFY(manager()->acceptVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDone));
    QCOMPARE(aliceSeen->Verified, TovraUser::kVerified);
    m_aliceSeenByBob = manager()->userWords(aliceSeen, 1);
    m_bobOwn = manager()->userWords(nullptr, 1);

    // Alice receives the acceptance and approves Bob's video.
    QVERIFY(m_videos.turn(alice));
    convo = arrived(alice, m_convoAB, M::keyVerStateReviewVideo, Kvm::KindAccept);
    QVERIFY(convo);
    TovraUser *bobSeen = RoomWorld::user(QStringLiteral("bob"));
    QCOMPARE(playable(bobSeen), QByteArray("ftypmp42 the video of bob"));
    QVERIFY(manager()->acceptVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDone));
    QCOMPARE(bobSeen->Verified, TovraUser::kVerified);
    m_bobSeenByAlice = manager()->userWords(bobSeen, 1);
    m_aliceOwn = manager()->userWords(nullptr, 1);

    // Bob hears of the completion; both sides read the same phrases for each account.
    QVERIFY(m_videos.turn(bob));
    convo = arrived(bob, m_convoAB, M::keyVerStateDone, Kvm::KindComplete);
    QVERIFY(convo);
    QCOMPARE(RoomWorld::user(QStringLiteral("alice"))->Verified, TovraUser::kVerified);
    QCOMPARE(m_aliceOwn.size(), 9);
    QCOMPARE(m_bobOwn.size(), 9);
    QCOMPARE(m_aliceSeenByBob, m_aliceOwn);
    QCOMPARE(m_bobSeenByAlice, m_bobOwn);
    QVERIFY(m_aliceOwn != m_bobOwn);
}

void tst_TovraKeyVerificationRoad::keyChangeAfterVerificationIsDetected()
{
    using M = TovraKeyVerificationMgr;
    const DeviceAccount &alice = m_world.world.alice;

    // Alice and Dave verify each other.
    QVERIFY(m_videos.turn(alice));
    TovraConvo *convo = oneToOneWith(QStringLiteral("dave"));
    QVERIFY(convo);
    const QString id = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());
    QVERIFY(m_videos.turn(m_dave));
    convo = arrived(m_dave, id, M::keyVerStateReviewVideo, Kvm::KindRequest);
    QVERIFY(convo);
    QVERIFY(manager()->acceptVerification(convo));
    QVERIFY(waitForSend());
    QVERIFY(m_videos.turn(alice));
    convo = arrived(alice, id, M::keyVerStateReviewVideo, Kvm::KindAccept);
    QVERIFY(convo);
    QVERIFY(manager()->acceptVerification(convo));
    QVERIFY(waitForSend());
    TovraUser *daveSeen = RoomWorld::user(QStringLiteral("dave"));
    QCOMPARE(daveSeen->Verified, TovraUser::kVerified);
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDone));
    const QByteArray verifiedKey = daveSeen->signingKey();
    QCOMPARE(
        verifiedKey, m_world.world.deployment->accounts().userSigningKey(QStringLiteral("dave")));

    // Dave's account starts over on a new device with a new signing key.
    DeviceAccount renewed;
    QVERIFY(m_world.world.deployment->renewIdentity(
        QStringLiteral("dave"), QStringLiteral("pw-dave"), QStringLiteral("sid-d2"), &renewed));
    const QByteArray newKey
        = m_world.world.deployment->accounts().userSigningKey(QStringLiteral("dave"));
    QVERIFY(!newKey.isEmpty() && newKey != verifiedKey);
    // Nothing changed on Alice's device until she looks Dave up again.
    QCOMPARE(daveSeen->Verified, TovraUser::kVerified);

    // Her next look-up brings the new key: Dave is undetermined again, and the conversation's
    // verification starts over with nothing left to approve.
    QVERIFY(RoomWorld::validate({ daveSeen }));
    daveSeen = RoomWorld::user(QStringLiteral("dave"));
    QCOMPARE(daveSeen->signingKey(), newKey);
    QCOMPARE(daveSeen->Verified, TovraUser::kUnknown);
    convo = TovraConvo::findConvo(id);
    QVERIFY(convo);
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateNone));
    QVERIFY(!manager()->acceptVerification(convo));
}

void tst_TovraKeyVerificationRoad::answerNamingAnotherKeyUndoesTheVerification()
{
    using M = TovraKeyVerificationMgr;
    QVERIFY(!m_convoAB.isEmpty());
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &bob = m_world.bob;

    // Bob asks again; Alice's device meanwhile holds another signing key for Bob than his own.
    QVERIFY(m_videos.turn(bob));
    TovraConvo *convo = TovraConvo::findConvo(m_convoAB);
    QVERIFY(convo);
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    QVERIFY(m_videos.turn(alice));
    convo = arrived(alice, m_convoAB, M::keyVerStateReviewVideo, Kvm::KindRequest);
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
    QVERIFY(m_videos.turn(bob));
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
    QVERIFY(m_videos.turn(alice));
    TovraConvo *convo = oneToOneWith(QStringLiteral("carol"));
    QVERIFY(convo);
    const QString id = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    QVERIFY(m_videos.turn(carol));
    convo = arrived(carol, id, M::keyVerStateReviewVideo, Kvm::KindRequest);
    QVERIFY(convo);
    QVERIFY(manager()->declineVerification(convo));
    QVERIFY(waitForSend());
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDeclined));
    QCOMPARE(RoomWorld::user(QStringLiteral("alice"))->Verified, TovraUser::kUnknown);

    QVERIFY(m_videos.turn(alice));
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
    QVERIFY(m_videos.turn(carol));
    TovraConvo *convo = oneToOneWith(QStringLiteral("alice"));
    QVERIFY(convo);
    const QString id = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    QVERIFY(m_videos.turn(alice));
    convo = arrived(alice, id, M::keyVerStateReviewVideo, Kvm::KindRequest);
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
    QVERIFY(m_videos.turn(carol));
    QVERIFY(m_world.receive(carol.appId));
    convo = TovraConvo::findConvo(id);
    QVERIFY(convo);
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateRequestSent));
}

void tst_TovraKeyVerificationRoad::videoChangedOnTheServerIsRefused()
{
    using M = TovraKeyVerificationMgr;
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &carol = m_world.carol;
    QVERIFY(m_videos.turn(carol));
    TovraConvo *convo = oneToOneWith(QStringLiteral("alice"));
    QVERIFY(convo);
    const QString id = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    // A byte of the stored video changes after Carol announced its key and hash: it no longer
    // opens (the check against the announced hash of a video that does open is the download
    // request's own test).
    QByteArray &stored = m_world.world.deployment->accounts().storedVideo(QStringLiteral("carol"));
    QVERIFY(!stored.isEmpty());
    const QByteArray original = stored;
    stored[stored.size() / 2] = char(stored.at(stored.size() / 2) ^ 0x20);

    QVERIFY(m_videos.turn(alice));
    TovraUser *carolSeen = RoomWorld::user(QStringLiteral("carol"));
    QVERIFY(carolSeen);
    // What an earlier fetch of her video left goes first.
    const QString base = TovraVerificationVideo::cacheBaseName(carolSeen->userId());
    QStringList cached;
    for (const char *suffix : { ".wmv", ".mp4", ".vdata_ver" }) {
        cached.append(runtimeVerifyDir().absoluteFilePath(base + QLatin1String(suffix)));
        QFile::remove(cached.last());
    }
    convo = arrived(alice, id, M::keyVerStateError, Kvm::KindRequest);
    m_world.world.deployment->accounts().storedVideo(QStringLiteral("carol")) = original;
    QVERIFY(convo);
    for (const QString &file : qAsConst(cached))
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(carolSeen->Verified, TovraUser::kPending);
}

void tst_TovraKeyVerificationRoad::notNowAnswerReachesTheManager()
{
    using M = TovraKeyVerificationMgr;
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &carol = m_world.carol;
    QVERIFY(m_videos.turn(carol));
    TovraConvo *convo = oneToOneWith(QStringLiteral("alice"));
    QVERIFY(convo);
    const QString id = convo->vGroupId();
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(waitForSend());

    // The screens' "not now" goes through the request context, which hands it to the manager.
    QVERIFY(m_videos.turn(alice));
    convo = arrived(alice, id, M::keyVerStateReviewVideo, Kvm::KindRequest);
    QVERIFY(convo);
    const QStringList waitingForCarol = m_world.world.deployment->waiting(carol.appId);
    auto *notNow = new TovraNotNowVerificationContext(convo);
    QSignalSpy managerDone(manager(), &TovraKeyVerificationMgr::signalRequestCompleted);
    QSignalSpy completed(notNow, &TovraNotNowVerificationContext::signalRequestCompleted);
    QVERIFY(runtimePostRequest(notNow, false, 0));
    QVERIFY(completed.wait(20000));
    QCOMPARE(managerDone.size(), 1);
    QVERIFY2(notNow->succeeded(), qPrintable(notNow->errorText));
    QCOMPARE(notNow->state, int(TovraNotNowVerificationContext::Finish));
    QCOMPARE(convo->guiVerificationState, qint32(M::keyVerStateDone));
    QCOMPARE(convo->keyVerLastMsgType, 0);
    QVERIFY(!manager()->acceptVerification(convo));
    QCOMPARE(m_world.world.deployment->waiting(carol.appId), waitingForCarol);
    QCOMPARE(completed.size(), 1);
    QVERIFY(m_world.settle()); // the task service is done with it
    delete notNow;

    // A conversation the manager cannot answer for ends the context with an error instead of
    // leaving it waiting.
    auto *orphan = new TovraNotNowVerificationContext(nullptr);
    QSignalSpy refused(orphan, &TovraNotNowVerificationContext::signalRequestCompleted);
    QVERIFY(runtimePostRequest(orphan, false, 0));
    QVERIFY(refused.wait(20000));
    QVERIFY(!orphan->succeeded());
    QVERIFY(!orphan->errorText.isEmpty());
    QCOMPARE(refused.size(), 1);
    QVERIFY(m_world.settle());
    delete orphan;
}

QTEST_GUILESS_MAIN(tst_TovraKeyVerificationRoad)
#include "tst_TovraKeyVerificationRoad.moc"
