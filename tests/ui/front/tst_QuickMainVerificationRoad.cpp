// The verification prompt of an open one-to-one conversation whose contact sent a video, for a
// user signed in to the loopback deployment: without an own video on the server the user is asked
// to record one; once the own video is stored there, the contact's video popup opens instead.

#include "ApiTestSupport.h"
#include "FrontTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraGlobalLists.h"
#include "support/world/World.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"

#include <QtTest>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

class tst_QuickMainVerificationRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ownVideoDecidesBetweenRecordingAndWatching();

private:
    tovratest::World m_fixture;
};

void tst_QuickMainVerificationRoad::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({ QStringLiteral("bob") }));
    qRegisterMetaType<ConvoItem *>();
    // A runtime over the same folders for the environment the front end reads; the requests go
    // through the fixture's task service.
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
    static char name[] = "tst_QuickMainVerificationRoad";
    static char *argv[] = { name, nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/117/src"), QString(), true, 0, runtimeDataRootPath(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(runtimeEnvironmentMgr());
    QVERIFY(m_fixture.open());
}

void tst_QuickMainVerificationRoad::cleanupTestCase()
{
    if (m_fixture.session)
        m_fixture.close();
    runtimeShutdown();
}

void tst_QuickMainVerificationRoad::ownVideoDecidesBetweenRecordingAndWatching()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    environment->setVerificationMode(EnvironmentMgr::VerificationRequired);
    TovraUser *bob = m_fixture.knownUser(QStringLiteral("bob"));
    QVERIFY(bob);
    const QString id = TovraConvo::computeVGroupID({ bob }, TovraConvo::OneToOne);
    auto *convo = new TovraConvo(id, QString(), { bob }, 3600, TovraConvo::OneToOne, true, 0);

    // A front end with the conversation open; the checks start once it is open.
    auto opened = [&](FrontTest::Front &front) {
        if (!front.ready())
            return false;
        environment->setRequireTransitiveTrust(false);
        front.main->oneToOneModel()->setConvoList(getConvoList());
        front.main->convoActivator()->activateConvo(id);
        ConvoItem *item = front.main->convoActivator()->currentItem();
        environment->setRequireTransitiveTrust(true);
        return item && item->convo() == convo;
    };
    auto prompt = [&](FrontTest::Front &front, int state) {
        FrontTest::clearCalls(front.mainWindow);
        convo->guiVerificationState = state;
        front.main->checkConvoVerificationState();
        return FrontTest::calledNames(front.mainWindow);
    };

    {
        FrontTest::Front front;
        QVERIFY(opened(front));
        SecurityVideoHelper *helper = front.main->securityVideoHelper();
        QVERIFY(!helper->hasSelfVideo());
        // No own video on the server: record one first; state 5 (the contact's answer) asks
        // without a verification request.
        QCOMPARE(prompt(front, 3), QStringList { "showRecordPopup" });
        QCOMPARE(
            FrontTest::calledArgs(front.mainWindow, QStringLiteral("showRecordPopup")).value(0),
            (QVariantList { QStringLiteral("bob"), true }));
        QCOMPARE(prompt(front, 5), QStringList { "showRecordPopup" });
        QCOMPARE(
            FrontTest::calledArgs(front.mainWindow, QStringLiteral("showRecordPopup")).value(0),
            (QVariantList { QStringLiteral("bob"), false }));
        QCOMPARE(helper->vGroupID2(), QString());

        auto *upload = new TovraVerificationDataSetContext(QByteArrayLiteral("own video bytes"));
        QVERIFY(m_fixture.run(upload));
        const bool stored = upload->succeeded();
        delete upload;
        QVERIFY(stored);
        QVERIFY(helper->hasSelfVideo());

        // With it, the contact's video popup opens instead.
        QCOMPARE(prompt(front, 3), QStringList { "showApprovalPopup" });
        QCOMPARE(helper->vGroupID2(), id);
        QCOMPARE(helper->receivedUserID(), QStringLiteral("bob"));
        front.main->oneToOneModel()->detachConvoList();
    }
    {
        FrontTest::Front front;
        QVERIFY(opened(front));
        QCOMPARE(prompt(front, 5), QStringList { "showApprovalPopup" });
        QCOMPARE(front.main->securityVideoHelper()->convoState(), 5);
        front.main->oneToOneModel()->detachConvoList();
    }
    environment->setRequireTransitiveTrust(false);
}

QTEST_MAIN(tst_QuickMainVerificationRoad)
#include "tst_QuickMainVerificationRoad.moc"
