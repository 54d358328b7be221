// The front end's call commands and call events over the runtime's real call-control manager,
// whose media session is a fake and whose call messages go to a recording message service (call
// set-ups answered as the relay's server answers them): start codes 0, 1 and 2, a press while in
// call, ringing while in call, the participant count, the end of a call.

#include "FrontTestSupport.h"
#include "calls/KaloProxyAdapter.h"
#include "core/control/CallTestSupport.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TovraMessageService.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"

#include <QSignalSpy>
#include <QtTest>

using namespace TransportTest;
using FrontTest::calledArgs;
using FrontTest::calledNames;
using FrontTest::clearCalls;
using FrontTest::Front;
using TovraCore::TovraAudioVideoControlMgr;
using tovratest::World;

Q_DECLARE_METATYPE(TovraCore::TovraUser *)

using CallTest::callStartBytes;

namespace {

// The recording message service with an idle real service behind it: the runtime makes its
// managers (the call manager among them) only when a message service exists.
class ServicedMessageApi : public CallTest::RecordingMessageApi
{
public:
    TovraMessageService *messageService() override { return &m_service; }

private:
    TovraMessageService m_service;
};

// The texts and titles of the message boxes shown, as "title|text".
QStringList boxes(QObject *mainWindow)
{
    QStringList out;
    for (const QVariantList &args : calledArgs(mainWindow, QStringLiteral("showMessageBox")))
        out.append(args.value(1).toString() + QLatin1Char('|') + args.value(0).toString());
    return out;
}

} // namespace

class tst_QuickMainCalls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startCodes_data();
    void startCodes();
    void pressWhileInCallOnlyRaises();
    void joinWhileCallingOnlyRaises();
    void ringing_data();
    void ringing();
    void participantCountFollows();
    void callEnded();
    void joinFailureEndsTheCall_data();
    void joinFailureEndsTheCall();

private:
    void press();
    void ringFromBob(const QString &eventId);

    World m_world;
    CallTest::RecordingMessageApi *m_messages = nullptr; // owned by the runtime
    CallTest::InitCallTaskApi *m_tasks = nullptr; // owned by the runtime
    DeviceAccount m_bobAccount;
    TovraCore::TovraUser *m_bob = nullptr;
    TovraCore::TovraConvo *m_oneToOne = nullptr;
    TovraAudioVideoControlMgr *m_mgr = nullptr; // the runtime's
    std::unique_ptr<FakeAudioVideoSession> m_session;
    // Handed out by the application controller, never started: the call button is wired only
    // when the program has one.
    KaloProxyAdapter m_adapter;
    std::unique_ptr<Front> m_front;
    QList<QStringList> m_alerts; // the ringing alerts shown
    int m_ringingStopped = 0;
};

void tst_QuickMainCalls::initTestCase()
{
    qRegisterMetaType<TovraCore::TovraUser *>();
    qRegisterMetaType<TovraCore::TovraConvo *>("TovraCore::TovraConvo*");
    m_world.messageFactory = [this] {
        m_messages = new ServicedMessageApi;
        return m_messages;
    };
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_QuickMainCalls"),
        [this](TovraTestRuntimeHost &runtime) { CallTest::useInitCallTasks(runtime, &m_tasks); }));
    QVERIFY(m_messages && m_tasks);
    m_mgr = runtimeAudioVideoControlMgr();
    QVERIFY(m_mgr);
    QVERIFY(
        m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), false, &m_bobAccount));
    m_world.useAlice();
    m_bob = World::contact(QStringLiteral("bob"));
    QVERIFY(m_bob);
    m_oneToOne = World::conversation({ m_bob }, TovraCore::TovraConvo::OneToOne);
    QVERIFY(m_oneToOne);
}

void tst_QuickMainCalls::cleanupTestCase()
{
    // The last case's sends that no answer ended (init() frees those of the cases before it).
    if (m_messages)
        m_messages->clear();
    m_front.reset();
    if (m_mgr)
        m_mgr->setSessionManager(nullptr);
    m_session.reset();
    m_world.tearDown();
}

void tst_QuickMainCalls::init()
{
    m_world.useAlice();
    m_messages->clear();
    m_messages->refuse = false;
    m_tasks->refuse = false;
    TovraTestHosts::shared().model.on_appClockNow = [this] { return m_world.clockNow; };
    m_session = std::make_unique<FakeAudioVideoSession>();
    m_session->finishOnStop = true;
    m_mgr->setSessionManager(m_session.get());
    m_mgr->setTimerIntervals(60000, 60000);
    QCOMPARE(m_mgr->state(), TovraCore::READY);

    m_front = std::make_unique<Front>(&m_adapter);
    QVERIFY(m_front->ready());
    m_alerts.clear();
    m_ringingStopped = 0;
    m_front->main->setCallAlert(
        [this](const QString &status, const QString &, TovraCore::TovraUser *caller,
            TovraCore::TovraConvo *) {
            m_alerts.append({ status, caller ? caller->getUserName() : QString() });
        },
        [this] { ++m_ringingStopped; });
    m_front->main->oneToOneModel()->setConvoList(getConvoList());
    m_front->main->dashboardData()->setLoginCompleted(true);
    m_front->main->convoActivator()->activateConvo(m_oneToOne->vGroupId());
    QVERIFY(m_front->main->convoActivator()->currentItem());
    clearCalls(m_front->mainWindow);
    clearCalls(m_front->callWindow);
    m_front->app.calls.clear();
}

void tst_QuickMainCalls::cleanup()
{
    if (m_mgr->state() == TovraCore::RINGING)
        m_mgr->declineIncomingCall();
    else if (m_mgr->state() != TovraCore::READY)
        m_mgr->endCall();
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    m_front->main->oneToOneModel()->detachConvoList();
    m_front.reset();
    m_mgr->setSessionManager(nullptr);
    m_session.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// As the header's call button does: the main window's root signal.
void tst_QuickMainCalls::press()
{
    QVERIFY(QMetaObject::invokeMethod(m_front->mainWindow, "signalAudioVideoButtonPress"));
}

void tst_QuickMainCalls::ringFromBob(const QString &eventId)
{
    m_mgr->recvCallMessage(callStartBytes(eventId), m_oneToOne->vGroupID, m_bob->userIdHash(),
        long(m_world.clockNow), QStringLiteral("start-") + eventId);
}

void tst_QuickMainCalls::startCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("windowClosed");
    QTest::addColumn<QStringList>("boxesShown");
    QTest::newRow("1: the start failed")
        << 1 << true << QStringList { "|There was a problem starting this call" };
    QTest::newRow("0: abandoned without error (unanswered)") << 0 << true << QStringList();
    QTest::newRow("2: taken over by the peer's simultaneous call") << 2 << false << QStringList();
}

void tst_QuickMainCalls::startCodes()
{
    QFETCH(int, code);
    QFETCH(bool, windowClosed);
    QObject *call = m_front->callWindow;
    DashboardData *dashboard = m_front->main->dashboardData();
    if (code == 1)
        m_tasks->refuse = true;
    if (code == 0)
        m_mgr->setTimerIntervals(200, 60000);
    press();
    // The window opens as a one-to-one call with Bob, outgoing, with the ring-back tone.
    QCOMPARE(
        calledNames(call), (QStringList { "setOtherCallUser", "setViewMode", "showAndRaise" }));
    QCOMPARE(calledArgs(call, QStringLiteral("setOtherCallUser")).value(0),
        QVariantList { QStringLiteral("bob") });
    QCOMPARE(calledArgs(call, QStringLiteral("setViewMode")).value(0), QVariantList { true });
    QCOMPARE(call->property("isIncoming").toBool(), false);
    QCOMPARE(calledArgs(m_front->mainWindow, QStringLiteral("playRingbackSound")).value(0),
        QVariantList { true });
    clearCalls(call);
    clearCalls(m_front->mainWindow);

    if (code == 0) {
        // The start message goes out, nobody answers, the call timer gives up.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->sends.size(), 1, 15000);
        m_messages->complete(0, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_mgr->state(), TovraCore::CALLING, 15000);
    } else if (code == 2) {
        // Bob calls at the same moment, while the start is still being set up.
        QCOMPARE(m_mgr->state(), TovraCore::CONNECTING);
        ringFromBob(QStringLiteral("!peer"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        calledNames(m_front->mainWindow).contains(QStringLiteral("playRingbackSound")), 15000);
    QCOMPARE(calledArgs(m_front->mainWindow, QStringLiteral("playRingbackSound")).value(0),
        QVariantList { false });
    QCOMPARE(m_mgr->startFailureReason(), code);
    QCOMPARE(calledNames(call).contains(QStringLiteral("closeCallWindow")), windowClosed);
    QTEST(boxes(m_front->mainWindow), "boxesShown");
    if (code == 2) {
        // The peer's call is answered in the window already open, as an incoming call.
        QCOMPARE(m_mgr->state(), TovraCore::CONNECTED_INCOMING);
        QVERIFY(calledNames(call).contains(QStringLiteral("showAndRaise")));
        QCOMPARE(call->property("isIncoming").toBool(), true);
        QVERIFY(dashboard->inCall());
        QCOMPARE(dashboard->callID(), m_oneToOne->vGroupID);
    } else {
        QVERIFY(!dashboard->inCall());
        QCOMPARE(m_mgr->state(), TovraCore::READY);
    }
}

void tst_QuickMainCalls::pressWhileInCallOnlyRaises()
{
    DashboardData *dashboard = m_front->main->dashboardData();
    press();
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->sends.size(), 1, 15000);
    m_messages->complete(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_mgr->state(), TovraCore::CALLING, 15000);
    QVERIFY(!dashboard->inCall()); // not before Bob answers
    m_mgr->handleUserJoined();
    QTRY_VERIFY_WITH_TIMEOUT(dashboard->inCall(), 15000);
    QCOMPARE(dashboard->callID(), m_oneToOne->vGroupID);
    clearCalls(m_front->callWindow);
    clearCalls(m_front->mainWindow);
    const int sends = m_messages->sends.size();

    press();
    m_front->main->handleAcceptCall();
    QCOMPARE(calledNames(m_front->callWindow), (QStringList { "raise", "raise" }));
    QCOMPARE(calledNames(m_front->mainWindow), QStringList());
    QCOMPARE(m_messages->sends.size(), sends);

    // Hanging up ends it.
    QMetaObject::invokeMethod(m_front->callWindow, "signalStopAudioVideoSession");
    QVERIFY(!dashboard->inCall());
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
}

void tst_QuickMainCalls::joinWhileCallingOnlyRaises()
{
    DashboardData *dashboard = m_front->main->dashboardData();
    QSignalSpy active(dashboard, &DashboardData::callActiveChanged);
    press();
    QTRY_VERIFY(dashboard->callActive()); // from the first step, long before inCall
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->sends.size(), 1, 15000);
    m_messages->complete(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_mgr->state(), TovraCore::CALLING, 15000);
    QVERIFY(!dashboard->inCall());
    QVERIFY(dashboard->callActive());
    clearCalls(m_front->callWindow);
    const int sends = m_messages->sends.size();

    // A join asked for now (an entry's link, the header's offer) would drop the call unsaid.
    QVERIFY(QMetaObject::invokeMethod(m_front->mainWindow, "requestJoinMeeting",
        Q_ARG(QString, QStringLiteral("other-call")), Q_ARG(QVariant, QByteArray("key")),
        Q_ARG(QString, QStringLiteral("uri")), Q_ARG(QString, m_oneToOne->vGroupID),
        Q_ARG(QString, m_bob->userIdHash()), Q_ARG(QString, QStringLiteral("start-x")),
        Q_ARG(QVariant, QStringList())));
    QCOMPARE(calledNames(m_front->callWindow), QStringList { "raise" });
    QCOMPARE(m_mgr->state(), TovraCore::CALLING);
    QCOMPARE(m_messages->sends.size(), sends);

    QMetaObject::invokeMethod(m_front->callWindow, "signalStopAudioVideoSession");
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    QVERIFY(!dashboard->callActive());
    QCOMPARE(active.count(), 2);
}

void tst_QuickMainCalls::ringing_data()
{
    QTest::addColumn<bool>("inCall");
    QTest::newRow("not in call: rings") << false;
    QTest::newRow("in call: tray message only") << true;
}

void tst_QuickMainCalls::ringing()
{
    QFETCH(bool, inCall);
    if (inCall)
        m_front->main->dashboardData()->setCall(true, QStringLiteral("other-call"));
    ringFromBob(QStringLiteral("ring-1"));
    QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    QCOMPARE(m_front->app.named(QStringLiteral("showTrayMsg")).size(), 1);
    QCOMPARE(m_alerts.size(), inCall ? 0 : 1);
    if (!inCall)
        QCOMPARE(m_alerts.first().value(1), QStringLiteral("bob"));

    // Declined here: the manager stops ringing and announces it; the front end stops too.
    m_front->main->handleDeclineCall();
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    QTRY_VERIFY(m_ringingStopped >= 1);
}

void tst_QuickMainCalls::participantCountFollows()
{
    QObject *call = m_front->callWindow;
    call->setProperty("numParticipantsJoined", -1);
    // The manager keeps its count between calls: the window follows whatever it is.
    const int base = m_mgr->numParticipantsJoined();
    m_mgr->handleUserJoined();
    m_mgr->handleUserJoined();
    QTRY_COMPARE(call->property("numParticipantsJoined").toInt(), base + 2);
    m_mgr->handleUserLeft();
    QTRY_COMPARE(call->property("numParticipantsJoined").toInt(), base + 1);
    QCOMPARE(call->property("numParticipantsJoined").toInt(), m_mgr->numParticipantsJoined());
}

void tst_QuickMainCalls::callEnded()
{
    DashboardData *dashboard = m_front->main->dashboardData();
    dashboard->setCall(true, m_oneToOne->vGroupID);
    emit m_mgr->signalCallEnded(QStringLiteral("Meeting ended by host."));
    QTRY_VERIFY(!dashboard->inCall());
    QCOMPARE(calledNames(m_front->callWindow), QStringList { "closeCallWindow" });
    QCOMPARE(boxes(m_front->mainWindow), QStringList { "|Meeting ended by host." });
    QCOMPARE(m_ringingStopped, 1);

    // Not in call: nothing to close; an empty error shows nothing.
    clearCalls(m_front->callWindow);
    clearCalls(m_front->mainWindow);
    emit m_mgr->signalCallEnded(QString());
    QCOMPARE(calledNames(m_front->callWindow), QStringList());
    QCOMPARE(calledNames(m_front->mainWindow), QStringList());
}

void tst_QuickMainCalls::joinFailureEndsTheCall_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("while calling") << false;
    QTest::newRow("after bob answered") << true;
}

void tst_QuickMainCalls::joinFailureEndsTheCall()
{
    QFETCH(bool, answered);
    DashboardData *dashboard = m_front->main->dashboardData();
    press();
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->sends.size(), 1, 15000);
    m_messages->complete(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_mgr->state(), TovraCore::CALLING, 15000);
    const QString startId = m_messages->sends.first().outboxId;
    if (answered) {
        m_mgr->handleUserJoined();
        QTRY_VERIFY_WITH_TIMEOUT(dashboard->inCall(), 15000);
    }
    clearCalls(m_front->callWindow);
    clearCalls(m_front->mainWindow);

    // The media could not join: the window closes with the error, and call control ends the
    // call, so that both conversations get its summary and Bob's side stops ringing.
    emit m_adapter.connectionError(QStringLiteral("Error joining meeting"));
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    // (Closed again by the call command's end while calling: closing is idempotent.)
    QVERIFY(calledNames(m_front->callWindow).contains(QStringLiteral("closeCallWindow")));
    QCOMPARE(boxes(m_front->mainWindow),
        QStringList { "Meeting connection error|Error joining meeting" });
    QVERIFY(!dashboard->inCall());
    QCOMPARE(m_messages->sends.size(), 2);
    const int kind = m_messages->sends.at(1).kind();
    QVERIFY2(kind >= 1 && kind <= 3, qPrintable(QString::number(kind)));
    QCOMPARE(m_messages->sends.at(1).referencedMsgId(), startId);
}

QTEST_MAIN(tst_QuickMainCalls)
#include "tst_QuickMainCalls.moc"
