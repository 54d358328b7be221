// The approval popup on a signed-in device of the loopback deployment: Alice's device holds Bob's
// cached verification video; the popup shows Bob's names, the words of Bob's signing key and a
// copy of the video; the answers not now, decline and accept go where they belong and remove
// Bob's files only. Group conversations never open it.

#include "ApiTestSupport.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraDirectories.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "support/world/World.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/VerifyFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using TovraCore::TovraConvo;
using TovraCore::TovraKeyVerificationMgr;
using TovraCore::TovraUser;

namespace {

const QByteArray kBobsVideo = QByteArrayLiteral("ftypmp42 the video Bob recorded");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_SecurityVideoPopupRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void popupShowsTheContactsWordsAndVideo();
    void answersReachKeyVerification();
    void groupConversationOpensNoPopup();
    void withoutVideoOrKeyThePopupOpensEmpty();

private:
    // Bob's cached video and its version, as a fetch leaves them.
    void cacheBobsVideo();
    std::unique_ptr<SecurityVideoHelper> makeHelper();

    tovratest::World m_fixture;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<TovraKeyVerificationMgr> m_manager;
    TovraUser *m_bob = nullptr;
    TovraConvo *m_convo = nullptr;
    QStringList m_calls;
};

void tst_SecurityVideoPopupRoad::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({ QStringLiteral("bob"), QStringLiteral("carol") }));
    QVERIFY(m_fixture.open());
    m_manager = std::make_unique<TovraKeyVerificationMgr>();
    m_recorder = std::make_unique<Recorder>();
    m_bob = m_fixture.knownUser(QStringLiteral("bob"));
    QVERIFY(m_bob);
    m_bob->firstName = QStringLiteral("Bob");
    m_bob->lastName = QStringLiteral("Builder");
    m_convo = new TovraConvo(TovraConvo::computeVGroupID({ m_bob }, 0), QString(), { m_bob }, 3600,
        TovraConvo::OneToOne, true, 0);
    QCOMPARE(m_convo->users().size(), 1);
}

void tst_SecurityVideoPopupRoad::cleanupTestCase()
{
    m_recorder.reset();
    m_manager.reset();
    if (m_fixture.session)
        m_fixture.close();
}

void tst_SecurityVideoPopupRoad::cacheBobsVideo()
{
    const QString base = TovraVerificationVideo::cacheBaseName(m_bob->userId());
    QVERIFY(writeFile(TovraVerificationVideo::verificationVideoPath(m_bob->userId()), kBobsVideo));
    QVERIFY(writeFile(runtimeVerifyDir().absoluteFilePath(base + QStringLiteral(".vdata_ver")),
        QByteArrayLiteral("2\n")));
}

std::unique_ptr<SecurityVideoHelper> tst_SecurityVideoPopupRoad::makeHelper()
{
    SecurityVideoHelper::Hooks hooks;
    hooks.showApprovalPopup = [this] { m_calls << QStringLiteral("show"); };
    hooks.hideApprovalPopup = [this] { m_calls << QStringLiteral("hide"); };
    hooks.sendNotNowVerification = [this](const QString &name) {
        m_calls << QStringLiteral("notNow ") + name;
        return true;
    };
    hooks.postRequest = [this](TovraRequestContext *context) {
        m_calls << QStringLiteral("post");
        return m_fixture.service->postRequest(context, false, 0);
    };
    hooks.keyVerificationMgr = [this] { return m_manager.get(); };
    auto helper = std::make_unique<SecurityVideoHelper>(m_recorder.get(), hooks);
    return helper;
}

void tst_SecurityVideoPopupRoad::popupShowsTheContactsWordsAndVideo()
{
    cacheBobsVideo();
    m_calls.clear();
    auto helper = makeHelper();
    QSignalSpy words(helper.get(), &SecurityVideoHelper::randomWordsChanged);
    helper->initiateSecurityVideoPopup(m_convo);

    QCOMPARE(m_calls, QStringList { QStringLiteral("show") }); // from the cache, nothing fetched
    QCOMPARE(helper->receivedNameToShow(), QStringLiteral("Bob"));
    QCOMPARE(helper->receivedFirstName(), QStringLiteral("Bob"));
    QCOMPARE(helper->receivedLastName(), QStringLiteral("Builder"));
    QCOMPARE(helper->receivedUserID(), QStringLiteral("bob"));
    QCOMPARE(helper->vGroupID2(), m_convo->vGroupId());
    QCOMPARE(helper->convoState(), int(m_convo->guiVerificationState));
    QVERIFY(helper->isPending(QStringLiteral("bob")));

    int status = 0;
    const QByteArray hash = TovraUser::signingKeyHashFromCore(m_bob, &status);
    QCOMPARE(status, int(TOVRA_STATUS_OK));
    QStringList expected;
    for (const QString &word : m_manager->wordList(hash, 2))
        expected << word.toLower();
    QCOMPARE(expected.size(), 9);
    QCOMPARE(words.count(), 1);
    QCOMPARE(helper->randomWords().toStringList(), expected);
    // Another contact's key gives other words: the list is Bob's own.
    QVERIFY(
        m_manager->wordList(QByteArray(hash.size(), '\x11'), 2) != m_manager->wordList(hash, 2));

    const QString copy = helper->receivedVideoUrl();
    QVERIFY2(copy.endsWith(QStringLiteral(".wmv")), qPrintable(copy));
    QVERIFY(copy != TovraVerificationVideo::verificationVideoPath(m_bob->userId()));
    QCOMPARE(readFile(copy), kBobsVideo);

    // The same conversation again: already prepared, nothing happens.
    helper->initiateSecurityVideoPopup(m_convo);
    QCOMPARE(m_calls, QStringList { QStringLiteral("show") });
}

void tst_SecurityVideoPopupRoad::answersReachKeyVerification()
{
    // The folder as the program starts with it (its recorder empties it): the copies an earlier
    // test's helper made are none of this helper's.
    VerifyFolder::removeFiles(runtimeVerifyDir(), QStringLiteral("*"));
    cacheBobsVideo();
    m_calls.clear();
    auto helper = makeHelper();

    // Not now: no longer pending, the application controller answers.
    helper->initiateSecurityVideoPopup(m_convo);
    helper->notNowUsersVideo(QStringLiteral("bob"));
    QVERIFY(!helper->isPending(QStringLiteral("bob")));
    QCOMPARE(m_calls.last(), QStringLiteral("notNow bob"));
    // The popup stays prepared until it is closed.
    helper->initiateSecurityVideoPopup(m_convo);
    QVERIFY(!helper->isPending(QStringLiteral("bob")));
    helper->closePopupWindow();
    QCOMPARE(m_calls.last(), QStringLiteral("hide"));

    // Decline: the conversation is declined and Bob's files leave the verify folder; the own
    // recording there (it may be being sent) stays.
    const QString ownRecording = m_recorder->uncompressedVideoPath();
    QVERIFY(writeFile(ownRecording, QByteArrayLiteral("the video Alice recorded")));
    const QStringList ownOnly { QFileInfo(ownRecording).fileName() };
    helper->initiateSecurityVideoPopup(m_convo);
    QVERIFY(helper->isPending(QStringLiteral("bob")));
    helper->declineUsersVideo(QStringLiteral("bob"));
    QCOMPARE(int(m_convo->guiVerificationState), int(TovraKeyVerificationMgr::keyVerStateDeclined));
    QVERIFY(!helper->isPending(QStringLiteral("bob")));
    QCOMPARE(runtimeVerifyDir().entryList(QDir::Files), ownOnly);
    QCOMPARE(helper->selfVideoUrl(), SecurityVideoHelper::kDefaultSelfVideoUrl);

    // Accept: pending again after a fresh popup, then answered and Bob's files removed.
    cacheBobsVideo();
    helper->initiateSecurityVideoPopup(m_convo);
    QVERIFY(helper->isPending(QStringLiteral("bob")));
    helper->acceptUsersVideo(QStringLiteral("bob"));
    QVERIFY(!helper->isPending(QStringLiteral("bob")));
    QCOMPARE(runtimeVerifyDir().entryList(QDir::Files), ownOnly);
    QVERIFY(QFile::remove(ownRecording));

    // Decline from the own-video drawer, no popup prepared: their one-to-one is declined.
    m_convo->setKeyVerState(0);
    auto drawer = makeHelper();
    QVERIFY(!drawer->isPending(QStringLiteral("bob")));
    drawer->declineUsersVideo(QStringLiteral("bob"));
    QCOMPARE(int(m_convo->guiVerificationState), int(TovraKeyVerificationMgr::keyVerStateDeclined));
}

void tst_SecurityVideoPopupRoad::groupConversationOpensNoPopup()
{
    TovraUser *carol = m_fixture.knownUser(QStringLiteral("carol"));
    QVERIFY(carol);
    auto *group = new TovraConvo(TovraConvo::computeVGroupID({ m_bob, carol }, 2), QString(),
        { m_bob, carol }, 3600, TovraConvo::Group, true, 0);
    m_calls.clear();
    auto helper = makeHelper();
    helper->initiateSecurityVideoPopup(group);
    QVERIFY(m_calls.isEmpty());
    QVERIFY(!helper->isPending(QStringLiteral("bob")));
    QVERIFY(helper->receivedUserID().isEmpty());
}

void tst_SecurityVideoPopupRoad::withoutVideoOrKeyThePopupOpensEmpty()
{
    TovraUser *carol = m_fixture.knownUser(QStringLiteral("carol"));
    QVERIFY(carol);
    auto *convo = new TovraConvo(TovraConvo::computeVGroupID({ carol }, 0), QString(), { carol },
        3600, TovraConvo::OneToOne, true, 0);
    m_calls.clear();
    auto helper = makeHelper();
    helper->setReceivedVideoUrl(QStringLiteral("stale"));
    helper->initiateSecurityVideoPopup(convo);
    // No cached video and no request in the conversation carrying its key: nothing to fetch.
    QCOMPARE(m_calls, QStringList { QStringLiteral("show") });
    QVERIFY(helper->receivedVideoUrl().isEmpty());
    QCOMPARE(helper->receivedUserID(), QStringLiteral("carol"));
    QCOMPARE(helper->vGroupID2(), convo->vGroupId());
    QVERIFY(helper->isPending(QStringLiteral("carol")));
}

QTEST_MAIN(tst_SecurityVideoPopupRoad)
#include "tst_SecurityVideoPopupRoad.moc"
