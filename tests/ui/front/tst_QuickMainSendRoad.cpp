// A typed message from the window to Bob's device on the loopback deployment: Alice enters a
// draft in her conversation with Bob; the front-end controller hands it to the program's message
// composer (the runtime's message component), which queues it on the program's message service;
// the application controller hears only how it ended. Bob's device finds and decodes the text.

#include "FrontTestSupport.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/MessageComposer.h"
#include "core/transport/TransportTestSupport.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/models/ConvoModel.h"

#include <QtTest>

using namespace TransportTest;
using FrontTest::calledNames;
using FrontTest::Front;
using tovratest::World;

class tst_QuickMainSendRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void enteredDraftReachesBob();

private:
    World m_world;
    DeviceAccount m_b1;
};

void tst_QuickMainSendRoad::initTestCase()
{
    // The program's own message component, composer included.
    m_world.messageFactory = [] {
        return TovraTestHosts::shared().runtime.TovraProgramRuntimeHost::createMessageService();
    };
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_QuickMainSendRoad")));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    TovraMessageService *service = runtimeMessageService();
    QVERIFY(service && runtimeMessageComposer());
    QVERIFY(runtimeMessageServiceLogin());
    QTRY_COMPARE(service->serviceState(), ServiceLoggedIn);
}

void tst_QuickMainSendRoad::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_QuickMainSendRoad::enteredDraftReachesBob()
{
    auto front = std::make_unique<Front>();
    QVERIFY(front->ready());
    tovraQuickMain &main = *front->main;
    TovraConvo *convo
        = World::conversation({ World::contact(QStringLiteral("bob")) }, TovraConvo::OneToOne);
    main.oneToOneModel()->setConvoList(getConvoList());
    QTRY_VERIFY(main.oneToOneModel()->findItem(convo->vGroupId()));

    ActiveConvoController *activator = main.convoActivator();
    activator->activateConvo(convo->vGroupId());
    activator->setDraftMessage(QStringLiteral("hello bob, from the window \n"));
    FrontTest::clearCalls(front->mainWindow);
    QVERIFY(QMetaObject::invokeMethod(front->mainWindow, "newMessageEntered"));
    QCOMPARE(activator->getDraftMessage(), QString());
    QVERIFY(!calledNames(front->mainWindow).contains(QStringLiteral("showMessageBox")));

    // The controller hears the one completion: sent, with the record's id.
    QTRY_COMPARE_WITH_TIMEOUT(front->app.named(QStringLiteral("slotMessageDone")).size(), 1, 20000);
    const QString done = front->app.named(QStringLiteral("slotMessageDone")).first();
    const QString sentPrefix
        = QStringLiteral("slotMessageDone(%1,").arg(int(MessageSendStatus::Sent));
    QVERIFY2(done.startsWith(sentPrefix), qPrintable(done));
    const QString msgId = done.mid(sentPrefix.size()).chopped(1);
    QVERIFY(!msgId.isEmpty());
    // Nothing else of the send reached the controller (the list clears notifications on its own).
    QStringList heard = front->app.calls;
    heard.removeAll(QStringLiteral("showMessageNotification(false,false)"));
    QCOMPARE(heard, QStringList { done });
    QVERIFY(m_world.deployment->waiting(m_b1.appId).contains(msgId));
    QVERIFY(deviceSettled(runtimeMessageService()));

    // Bob's device: the text as typed, without its trailing blanks.
    main.oneToOneModel()->detachConvoList();
    front.reset();
    TovraDBAdapter::closeDatabase();
    QVERIFY(
        m_world.signInAgain(m_b1.appId) && m_world.openDatabase() && m_world.storeKeys(m_b1.appId));
    QStringList received;
    for (const auto &inbox : receiveAllThroughRuntime()) {
        if (inbox->msgID == msgId)
            received.append(inbox->bodyText);
    }
    QCOMPARE(received, QStringList { QStringLiteral("hello bob, from the window") });
    TovraDBAdapter::closeDatabase();
    m_world.useAlice();
}

QTEST_MAIN(tst_QuickMainSendRoad)
#include "tst_QuickMainSendRoad.moc"
