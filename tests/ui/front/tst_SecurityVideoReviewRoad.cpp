// The approval popup between two devices of the loopback deployment, with the program's message
// service and key verification manager: Alice records her video and asks Bob to verify her; on
// Bob's device, where her video is not cached, the popup fetches it and shows her words and her
// video once it has arrived. A fetch that fails still opens the popup, without a video. Devices
// take turns, each with its own database; the video converter is a stand-in that copies.

#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/ControlTestSupport.h"
#include "core/control/TovraKeyVerificationMessage.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/control/VerifyVideoSupport.h"
#include "core/runtime/TovraDirectories.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ControlTest;
using TovraCore::TovraKeyVerificationMgr;
using tovratest::World;
using Kvm = TovraCore::TovraKeyVerificationMessage;

namespace {

const QByteArray kAlicesVideo = QByteArrayLiteral("ftypmp42 the video of alice");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_SecurityVideoReviewRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void failedFetchOpensThePopupWithoutVideo();
    void ownVideoArrivingLateKeepsTheContactsWords();
    void fetchedVideoShowsTheContactsWordsAndVideo();

private:
    static TovraKeyVerificationMgr *manager() { return runtimeKeyVerificationMgr(); }
    // The device signs in with its database and its own verify info (a fresh session has none).
    // Bob's device forgets what it fetched of Alice's video on the request's arrival.
    QStringList dropCachedVideo();
    // A helper whose popup calls are counted; its requests go to the program's task service.
    std::unique_ptr<SecurityVideoHelper> makeHelper();

    RoomWorld m_world;
    VerifyVideoTurns m_videos { m_world };
    QTemporaryDir m_bin; // the stand-in video converter
    QString m_convoAB;
    QString m_aliceId;
    QStringList m_aliceOwnWords;
    int m_shown = 0;
};

void tst_SecurityVideoReviewRoad::initTestCase()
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
    QVERIFY(m_world.setUp(QStringLiteral("tst_SecurityVideoReviewRoad")));
    QVERIFY(manager());
    const DeviceAccount &alice = m_world.world.alice;
    const DeviceAccount &bob = m_world.bob;
    QVERIFY(m_videos.turn(alice) && m_world.world.storeKeys(alice.appId));
    QVERIFY(m_videos.record(bob));
    QVERIFY(m_videos.record(alice));

    // Alice asks Bob; her words are those of her own signing key.
    TovraUser *peer = RoomWorld::user(QStringLiteral("bob"));
    QVERIFY(peer && RoomWorld::validate({ peer }));
    TovraConvo *convo = World::conversation({ peer }, TovraConvo::OneToOne, 86400);
    QVERIFY(convo);
    m_convoAB = convo->vGroupId();
    m_aliceId = TovraUser::getSelfUser()->userId();
    m_aliceOwnWords = manager()->userWords(nullptr, 2);
    QVERIFY(!m_aliceOwnWords.isEmpty());
    QSignalSpy sent(manager(), &TovraKeyVerificationMgr::signalRequestCompleted);
    QVERIFY(manager()->requestVerification(convo));
    QVERIFY(sent.wait(20000));

    // Bob's device takes the request in: its conversation now holds the key of Alice's video.
    QVERIFY(m_videos.turn(bob));
    QVERIFY(m_world.receive(bob.appId));
    QVERIFY(QTest::qWaitFor(
        [this] {
            TovraConvo *arrived = TovraConvo::findConvo(m_convoAB);
            return arrived
                && arrived->guiVerificationState == TovraKeyVerificationMgr::keyVerStateReviewVideo
                && arrived->keyVerLastMsgType == Kvm::KindRequest;
        },
        30000));
    QVERIFY(!manager()->getVideoEncryptionKey(TovraConvo::findConvo(m_convoAB)).isEmpty());
}

void tst_SecurityVideoReviewRoad::cleanupTestCase()
{
    m_world.tearDown();
}

QStringList tst_SecurityVideoReviewRoad::dropCachedVideo()
{
    const QString base = TovraVerificationVideo::cacheBaseName(m_aliceId);
    QStringList cached;
    for (const char *suffix : { ".wmv", ".mp4", ".vdata_ver" }) {
        cached.append(runtimeVerifyDir().absoluteFilePath(base + QLatin1String(suffix)));
        QFile::remove(cached.last());
    }
    return cached;
}

std::unique_ptr<SecurityVideoHelper> tst_SecurityVideoReviewRoad::makeHelper()
{
    SecurityVideoHelper::Hooks hooks;
    hooks.showApprovalPopup = [this] { ++m_shown; };
    auto helper = std::make_unique<SecurityVideoHelper>(nullptr, hooks);
    m_shown = 0;
    return helper;
}

void tst_SecurityVideoReviewRoad::failedFetchOpensThePopupWithoutVideo()
{
    const QStringList cached = dropCachedVideo();
    // A byte of Alice's stored video changes: the fetch no longer opens it.
    QByteArray &stored = m_world.world.deployment->accounts().storedVideo(QStringLiteral("alice"));
    QVERIFY(!stored.isEmpty());
    const QByteArray original = stored;
    stored[stored.size() / 2] = char(stored.at(stored.size() / 2) ^ 0x20);
    // Back as it was however this ends: the next popup fetches it.
    const auto restore = qScopeGuard([this, original] {
        m_world.world.deployment->accounts().storedVideo(QStringLiteral("alice")) = original;
    });

    auto helper = makeHelper();
    helper->setReceivedVideoUrl(QStringLiteral("stale"));
    QSignalSpy words(helper.get(), &SecurityVideoHelper::randomWordsChanged);
    helper->initiateSecurityVideoPopup(TovraConvo::findConvo(m_convoAB));
    // Nothing is shown before the answer comes.
    QCOMPARE(m_shown, 0);
    QCOMPARE(helper->receivedUserID(), QStringLiteral("alice"));
    QTRY_COMPARE_WITH_TIMEOUT(m_shown, 1, 20000);
    QVERIFY(helper->receivedVideoUrl().isEmpty());
    QCOMPARE(words.count(), 0);
    QCOMPARE(helper->vGroupID2(), m_convoAB);
    QVERIFY(helper->isPending(QStringLiteral("alice")));
    for (const QString &file : cached)
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QVERIFY(m_world.quiet());
    QCOMPARE(m_shown, 1);
    helper->closePopupWindow();
}

// Bob's drawer asks for his own video just before the popup asks for Alice's (as when his upload
// has finished); his own answer comes last and must not lay his words over her video.
void tst_SecurityVideoReviewRoad::ownVideoArrivingLateKeepsTheContactsWords()
{
    dropCachedVideo();
    QPointer<TovraRequestContext> ownFetch;
    SecurityVideoHelper::Hooks hooks;
    hooks.showApprovalPopup = [this] { ++m_shown; };
    hooks.postRequest = [&ownFetch](TovraRequestContext *context) {
        auto *get = qobject_cast<TovraVerificationDataGetContext *>(context);
        if (get && get->userId == QLatin1String("bob")) {
            ownFetch = context; // held back until hers has arrived
            return true;
        }
        return runtimePostRequest(context, false, 0);
    };
    SecurityVideoHelper helper(nullptr, hooks);
    m_shown = 0;
    QVERIFY(helper.hasSelfVideo());
    helper.fetchSelfVideo();
    QVERIFY(ownFetch);
    helper.initiateSecurityVideoPopup(TovraConvo::findConvo(m_convoAB));
    QTRY_COMPARE_WITH_TIMEOUT(m_shown, 1, 20000);
    QStringList hers;
    for (const QString &word : qAsConst(m_aliceOwnWords))
        hers << word.toLower();
    QCOMPARE(helper.randomWords().toStringList(), hers);

    QSignalSpy ownArrived(&helper, &SecurityVideoHelper::selfVideoUrlChanged);
    QVERIFY(runtimePostRequest(ownFetch.data(), false, 0));
    QVERIFY(ownArrived.wait(20000));
    QVERIFY(helper.selfVideoUrl() != SecurityVideoHelper::kDefaultSelfVideoUrl);
    QCOMPARE(helper.randomWords().toStringList(), hers);
    // A recording asked for afterwards takes his own words again.
    helper.updateSelfWords(0);
    const QStringList his = helper.randomWords().toStringList();
    QVERIFY(!his.isEmpty() && his != hers);
    QCOMPARE(his.join(QLatin1Char(' ')),
        manager()->userWords(nullptr, 0).join(QLatin1Char(' ')).toLower());
    helper.closePopupWindow();
}

void tst_SecurityVideoReviewRoad::fetchedVideoShowsTheContactsWordsAndVideo()
{
    dropCachedVideo();
    const QStringList others = runtimeVerifyDir().entryList(QDir::Files);
    auto helper = makeHelper();
    QSignalSpy words(helper.get(), &SecurityVideoHelper::randomWordsChanged);
    QSignalSpy video(helper.get(), &SecurityVideoHelper::receivedVideoUrlChanged);
    TovraConvo *convo = TovraConvo::findConvo(m_convoAB);
    helper->initiateSecurityVideoPopup(convo);
    QCOMPARE(m_shown, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_shown, 1, 20000);

    // Alice's video as she recorded it, in a copy of its own; the fetch kept it for later popups.
    const QString copy = helper->receivedVideoUrl();
    QVERIFY2(copy.endsWith(QStringLiteral(".wmv")), qPrintable(copy));
    QVERIFY(copy != TovraVerificationVideo::verificationVideoPath(m_aliceId));
    QCOMPARE(readFile(copy), kAlicesVideo);
    QCOMPARE(video.count(), 1);
    QCOMPARE(readFile(TovraVerificationVideo::verificationVideoPath(m_aliceId)), kAlicesVideo);
    // Her words, as her recorder showed them to her (the second list).
    QCOMPARE(words.count(), 1);
    QStringList expected;
    for (const QString &word : qAsConst(m_aliceOwnWords))
        expected << word.toLower();
    QCOMPARE(helper->randomWords().toStringList(), expected);
    QCOMPARE(helper->receivedUserID(), QStringLiteral("alice"));
    QCOMPARE(helper->vGroupID2(), m_convoAB);
    QCOMPARE(helper->convoState(), int(convo->guiVerificationState));

    // Accepting answers Alice and removes her files (the copy and the fetched video); the files
    // of others, there before her popup, stay.
    QSignalSpy answered(manager(), &TovraKeyVerificationMgr::signalRequestCompleted);
    helper->acceptUsersVideo(QStringLiteral("alice"));
    QVERIFY(!helper->isPending(QStringLiteral("alice")));
    QVERIFY(answered.wait(20000));
    QCOMPARE(convo->guiVerificationState, qint32(TovraKeyVerificationMgr::keyVerStateDone));
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(runtimeVerifyDir().entryList(QDir::Files), others);
    QCOMPARE(m_shown, 1);
}

QTEST_MAIN(tst_SecurityVideoReviewRoad)
#include "tst_SecurityVideoReviewRoad.moc"
