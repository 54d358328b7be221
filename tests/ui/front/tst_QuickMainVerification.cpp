// The verification prompts of the open conversation: the one-to-one prompt chosen by the key
// state, the contact's verified value, the network's verification mode and the member count; the
// unverified members of the open room; and the verification and voice-memo helpers as the
// controller joins them to the stand-in main window and the application controller. Real
// conversation models on a temporary encrypted store; a runtime with only its environment manager.

#include "FrontTestSupport.h"
#include "NullAudioDevice.h"
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraGlobalLists.h"
#include "support/TovraTestHosts.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/ConvoTestSupport.h"
#include "ui/models/UnverifiedUsersHelper.h"

#include <QtTest>

using namespace ConvoTest;
using FrontTest::calledArgs;
using FrontTest::calledNames;
using FrontTest::clearCalls;
using FrontTest::Front;

namespace {

// The recorded root calls as "name(arg,arg)".
QStringList rootCalls(QObject *window)
{
    QStringList out;
    for (const QVariant &call : FrontTest::recordedCalls(window)) {
        const QVariantMap map = call.toMap();
        QStringList args;
        for (const QVariant &arg : map.value(QStringLiteral("args")).toList())
            args << arg.toString();
        out << map.value(QStringLiteral("name")).toString() + QLatin1Char('(')
                + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out;
}

QStringList unverifiedNames(UnverifiedUsersHelper *helper)
{
    return helper->unverified().toStringList();
}

} // namespace

class tst_QuickMainVerification : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void oneToOnePrompt_data();
    void oneToOnePrompt();
    void withoutTransitiveTrustNothingIsAsked_data();
    void withoutTransitiveTrustNothingIsAsked();
    void openingAOneToOneChecksIt();
    void unverifiedMembersOfTheOpenRoom();
    void helpersReachTheSceneAndTheApplication();
    void voiceMemoFailureShowsABox();
    void verifyFolderFilesRemovedByFilter();
    void lifetimeChoicesReachTheApplication();

private:
    EnvironmentMgr *env() const { return runtimeEnvironmentMgr(); }
    void attachLists();
    // Opens convo with the checks off, then turns transitive trust on as given.
    bool open(TovraConvo *convo, bool trust);

    NullAudioDevice m_alsa; // before any audio call of the process
    ModelTest::Fixture m_fixture;
    QTemporaryDir m_runtimeRoot;
    std::unique_ptr<Front> m_front;
};

void tst_QuickMainVerification::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    qRegisterMetaType<ConvoItem *>();
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_setProductType = [](int) {};
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createSecureRoomMgr = [] { return nullptr; };
    runtime.on_createOneToOneMgr = [] { return nullptr; };
    runtime.on_createKeyVerificationMgr = [] { return nullptr; };
    runtime.on_createAudioVideoControlMgr = [] { return nullptr; };
    static char name[] = "tst_QuickMainVerification";
    static char *argv[] = { name, nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/117/src"), QString(), true, 0, m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(env());
}

void tst_QuickMainVerification::cleanupTestCase()
{
    runtimeShutdown();
    m_fixture.tearDown();
}

void tst_QuickMainVerification::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    env()->setRequireTransitiveTrust(false);
    env()->setVerificationMode(EnvironmentMgr::VerificationRequired);
    m_front = std::make_unique<Front>();
    QVERIFY(m_front->ready());
}

void tst_QuickMainVerification::cleanup()
{
    env()->setRequireTransitiveTrust(false);
    ModelThreads::deliver();
    m_front->main->secureRoomModel()->detachConvoList();
    m_front->main->oneToOneModel()->detachConvoList();
    m_front.reset();
    ModelThreads::deliver();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fixture.closeDatabase();
}

void tst_QuickMainVerification::attachLists()
{
    m_front->main->oneToOneModel()->setConvoList(getConvoList());
    m_front->main->secureRoomModel()->setConvoList(getConvoList());
}

bool tst_QuickMainVerification::open(TovraConvo *convo, bool trust)
{
    if (!convo)
        return false;
    attachLists();
    ActiveConvoController *activator = m_front->main->convoActivator();
    activator->activateConvo(convo->vGroupId());
    ConvoItem *item = activator->currentItem();
    if (!item || item->convo() != convo)
        return false;
    clearCalls(m_front->mainWindow);
    env()->setRequireTransitiveTrust(trust);
    return true;
}

void tst_QuickMainVerification::oneToOnePrompt_data()
{
    QTest::addColumn<int>("state"); // the conversation's key-verification state
    QTest::addColumn<int>("verified"); // the contact's Verified value
    QTest::addColumn<int>("mode"); // EnvironmentMgr::VerificationMode
    QTest::addColumn<int>("members");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("popup"); // the contact's video popup prepared

    const int required = EnvironmentMgr::VerificationRequired;
    const int optional = EnvironmentMgr::VerificationOptional;
    const int none = EnvironmentMgr::VerificationNone;
    const QStringList nothing;
    const QStringList approval { "showApprovalPopup()" };

    // States 0 and 1: send an own video, unless the contact is verified already or the network
    // leaves a known contact's verification to the user.
    QTest::newRow("0, unknown, required")
        << 0 << -1 << required << 1 << QStringList { "startSendVerificationVideoFor1to1(bob,0)" }
        << false;
    QTest::newRow("1, unknown, none")
        << 1 << -1 << none << 1 << QStringList { "startSendVerificationVideoFor1to1(bob,1)" }
        << false;
    QTest::newRow("0, unverified, required")
        << 0 << 0 << required << 1 << QStringList { "startSendVerificationVideoFor1to1(bob,0)" }
        << false;
    QTest::newRow("1, unverified, optional") << 1 << 0 << optional << 1 << nothing << false;
    QTest::newRow("0, unverified, none") << 0 << 0 << none << 1 << nothing << false;
    QTest::newRow("0, verified, required") << 0 << 2 << required << 1 << nothing << false;
    QTest::newRow("1, verified, unknown mode") << 1 << 2 << none << 1 << nothing << false;
    QTest::newRow("0, two members") << 0 << -1 << required << 2 << nothing << false;

    // States 3 and 5: the contact sent a video. Without an own video the user is asked to
    // record one first, unless the network needs none; 5 is the contact's answer to ours.
    QTest::newRow("3, no own video, required")
        << 3 << 0 << required << 1 << QStringList { "showRecordPopup(bob,true)" } << false;
    QTest::newRow("5, no own video, optional")
        << 5 << 2 << optional << 1 << QStringList { "showRecordPopup(bob,false)" } << false;
    QTest::newRow("3, mode none") << 3 << 0 << none << 1 << approval << true;
    QTest::newRow("5, mode none") << 5 << -1 << none << 1 << approval << true;
    QTest::newRow("3, two members, no own video") << 3 << 0 << required << 2 << nothing << false;
    QTest::newRow("5, two members, mode none") << 5 << 0 << none << 2 << nothing << false;

    // Any other state hides the prompt.
    for (int state : { 2, 4, 6, -1 })
        QTest::newRow(qPrintable(QStringLiteral("state %1").arg(state)))
            << state << 0 << required << 1 << QStringList { "hideSendVerificationVideoFor1to1()" }
            << false;
}

void tst_QuickMainVerification::oneToOnePrompt()
{
    QFETCH(int, state);
    QFETCH(int, verified);
    QFETCH(int, mode);
    QFETCH(int, members);
    QFETCH(bool, popup);
    TovraUser *bob = contact(QStringLiteral("bob"));
    QVERIFY(bob);
    TovraConvo *convo = oneToOne(bob);
    const QString id = convo->vGroupId();
    convo->guiVerificationState = state;
    bob->Verified = verified;
    env()->setVerificationMode(EnvironmentMgr::VerificationMode(mode));
    QVERIFY(open(convo, true));
    // A second member (a damaged record): the prompts need exactly one.
    if (members == 2)
        QVERIFY(convo->addUser(contact(QStringLiteral("carol"))));
    QCOMPARE(convo->users().size(), members);
    SecurityVideoHelper *helper = m_front->main->securityVideoHelper();
    QVERIFY(!helper->hasSelfVideo()); // nobody signed in through the server here

    m_front->main->checkConvoVerificationState();
    QTEST(rootCalls(m_front->mainWindow), "calls");
    QCOMPARE(helper->vGroupID2(), popup ? id : QString());
    if (popup) {
        QCOMPARE(helper->receivedUserID(), QStringLiteral("bob"));
        QCOMPARE(helper->convoState(), state);
    }
}

void tst_QuickMainVerification::withoutTransitiveTrustNothingIsAsked_data()
{
    QTest::addColumn<int>("state");
    for (int state : { 0, 1, 3, 5, 2 })
        QTest::newRow(qPrintable(QStringLiteral("state %1").arg(state))) << state;
}

void tst_QuickMainVerification::withoutTransitiveTrustNothingIsAsked()
{
    QFETCH(int, state);
    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraConvo *convo = oneToOne(bob);
    convo->guiVerificationState = state;
    bob->Verified = TovraUser::kUnknown;
    env()->setVerificationMode(EnvironmentMgr::VerificationNone);
    QVERIFY(open(convo, false));
    m_front->main->checkConvoVerificationState();
    m_front->main->checkForUnverified();
    QCOMPARE(rootCalls(m_front->mainWindow), QStringList());
    QCOMPARE(m_front->main->securityVideoHelper()->vGroupID2(), QString());
}

void tst_QuickMainVerification::openingAOneToOneChecksIt()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraUser *carol = contact(QStringLiteral("carol"));
    TovraConvo *withBob = oneToOne(bob);
    TovraConvo *room = groupOrRoom(
        QStringLiteral("R-verify"), TovraConvo::Room, QStringLiteral("Lobby"), { bob, carol });
    QVERIFY(synchronize(room));
    bob->Verified = TovraUser::kUnknown;
    withBob->guiVerificationState = 0;
    QVERIFY(open(room, true));

    // Opening the one-to-one conversation asks; opening a room never runs the one-to-one prompt,
    // and neither does the verification root signal while the room is open.
    m_front->main->convoActivator()->activateConvo(withBob->vGroupId());
    QCOMPARE(
        rootCalls(m_front->mainWindow), QStringList { "startSendVerificationVideoFor1to1(bob,0)" });
    clearCalls(m_front->mainWindow);
    m_front->main->convoActivator()->activateConvo(room->vGroupId());
    QMetaObject::invokeMethod(m_front->mainWindow, "checkConvoVerificationState");
    QCOMPARE(rootCalls(m_front->mainWindow), QStringList());

    // The root signal re-runs the prompt of the open one-to-one conversation.
    m_front->main->convoActivator()->activateConvo(withBob->vGroupId());
    clearCalls(m_front->mainWindow);
    QMetaObject::invokeMethod(m_front->mainWindow, "checkConvoVerificationState");
    QCOMPARE(
        rootCalls(m_front->mainWindow), QStringList { "startSendVerificationVideoFor1to1(bob,0)" });
}

void tst_QuickMainVerification::unverifiedMembersOfTheOpenRoom()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraUser *carol = contact(QStringLiteral("carol"));
    TovraConvo *room = groupOrRoom(
        QStringLiteral("R-unverified"), TovraConvo::Room, QStringLiteral("Lobby"), { bob, carol });
    TovraConvo *group = groupOrRoom(QStringLiteral("G-unverified"), TovraConvo::Group,
        QStringLiteral("Friends"), { bob, carol });
    QVERIFY(synchronize(room));
    QVERIFY(synchronize(group));
    room->masterOfRoom = true;
    group->masterOfRoom = true;
    // Bob's key is not known in the room yet; Carol's is.
    QVERIFY(room->setUserSigningKey(bob, QByteArray()));
    QVERIFY(room->setUserSigningKey(carol, QByteArray(32, 'k')));
    QVERIFY(group->setUserSigningKey(bob, QByteArray()));
    UnverifiedUsersHelper *helper = m_front->main->unverifiedUsersHelper();

    // Without transitive trust the open room is not checked.
    QVERIFY(open(room, false));
    m_front->main->checkForUnverified();
    QCOMPARE(unverifiedNames(helper), QStringList());

    // With it, the members without a verified key are listed for the moderator.
    env()->setRequireTransitiveTrust(true);
    m_front->main->checkForUnverified();
    QCOMPARE(unverifiedNames(helper), QStringList { "bob" });

    // Trust turned off again: the last list stays as it was.
    env()->setRequireTransitiveTrust(false);
    m_front->main->checkForUnverified();
    QCOMPARE(unverifiedNames(helper), QStringList { "bob" });
    env()->setRequireTransitiveTrust(true);

    // A group conversation only clears the list.
    m_front->main->convoActivator()->activateConvo(group->vGroupId());
    QCOMPARE(m_front->main->convoActivator()->currentItem()->convo(), group);
    QCOMPARE(unverifiedNames(helper), QStringList());
    m_front->main->convoActivator()->activateConvo(room->vGroupId());
    QCOMPARE(unverifiedNames(helper), QStringList { "bob" });

    // Only a moderator is told.
    room->masterOfRoom = false;
    m_front->main->checkForUnverified();
    QCOMPARE(unverifiedNames(helper), QStringList());
}

void tst_QuickMainVerification::helpersReachTheSceneAndTheApplication()
{
    SecurityVideoHelper *helper = m_front->main->securityVideoHelper();
    // The popup's answers: "not now" goes to the application controller; closing hides the popup.
    helper->notNowUsersVideo(QStringLiteral("bob"));
    QCOMPARE(m_front->app.named(QStringLiteral("sendNotNowVerification")),
        QStringList { "sendNotNowVerification(bob)" });
    helper->closePopupWindow();
    QCOMPARE(calledNames(m_front->mainWindow), QStringList { "hideApprovalPopup" });
    QCOMPARE(helper->selfVideoUrl(), SecurityVideoHelper::kDefaultSelfVideoUrl);
}

void tst_QuickMainVerification::voiceMemoFailureShowsABox()
{
    const QAudioDeviceInfo broken
        = NullAudioDevice::find(NullAudioDevice::kBrokenName, QAudio::AudioInput);
    if (broken.isNull())
        QSKIP("ALSA lists no hinted device (no Qt ALSA audio plugin?)");
    VoiceMemoRecorder *recorder = m_front->main->voiceMemoRecorder();
    recorder->setInputDevice(broken);
    recorder->record();
    QCOMPARE(recorder->state(), VoiceMemoRecorder::Idle);
    const QList<QVariantList> boxes
        = calledArgs(m_front->mainWindow, QStringLiteral("showNewMessageBox"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().value(1).toString(), QStringLiteral("We cannot Detect a Microphone"));
    QCOMPARE(boxes.first().value(2).toList(), QVariantList());
    QCOMPARE(boxes.first().value(3).toInt(), 0);
}

void tst_QuickMainVerification::verifyFolderFilesRemovedByFilter()
{
    const QDir verify = runtimeVerifyDir();
    QVERIFY(verify.exists());
    const QStringList names = { "image_1.jpg", "image_2.jpg", "audio.wav", ".hidden.jpg" };
    for (const QString &name : names) {
        QFile file(verify.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("frame");
    }
    QVERIFY(verify.mkpath(QStringLiteral("sub.jpg")));
    m_front->main->removeDirectoryFiles(QStringLiteral("*.jpg"));
    // Plain files matching the filter go, hidden ones too; other files and folders stay.
    QStringList left = verify.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, (QStringList { "audio.wav", "sub.jpg" }));
    m_front->main->removeDirectoryFiles(QStringLiteral("*"));
    QCOMPARE(verify.entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(verify.rmdir(QStringLiteral("sub.jpg")));
}

void tst_QuickMainVerification::lifetimeChoicesReachTheApplication()
{
    // The network's message lifetimes and burn-on-read choices changed: the application
    // controller applies them, once per change.
    emit env()->onAvailableEnvelopeTTLChanged();
    QCOMPARE(m_front->app.named(QStringLiteral("applyMessageTTLSettings")).size(), 1);
    emit env()->onAvailableEnvelopeBORChanged();
    QCOMPARE(m_front->app.named(QStringLiteral("applyMessageTTLSettings")).size(), 2);
}

QTEST_MAIN(tst_QuickMainVerification)
#include "tst_QuickMainVerification.moc"
