// The front end's rows for the call media: the call window's controls reach the session adapter's
// running session, a failed join closes the window with its message, a share starts only for an
// offered screen or window, and the ringing helper is published and stopped with the call.

#include "FrontTestSupport.h"
#include "calls/IncomingCallHelper.h"
#include "calls/KaloProxyAdapter.h"
#include "calls/RecordingCallHost.h"
#include "calls/RecordingSessionCalls.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QQmlContext>
#include <QtTest>

#include <thread>

using FrontTest::calledArgs;
using FrontTest::calledNames;
using FrontTest::Front;

// Every row gets a fresh front, adapter and call log. The session's actions are recorded as text
// lines such as "muteAudio 1", and the tests wait for a line because the session acts on its own
// time, after the signal has returned.
class tst_QuickMainCallMedia : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsReachTheRunningSession_data();
    void controlsReachTheRunningSession();
    void joinFailureClosesTheWindow();
    void shareNeedsAnOfferedTarget_data();
    void shareNeedsAnOfferedTarget();
    void ringingHelperIsPublished();

private:
    // Succeeds as soon as the line has been recorded at least once since the log was last cleared.
    // A line left over from earlier would satisfy it at once, so clear the log before waiting for
    // a repeat.
    bool waitFor(const QString &line)
    {
        return tovratest::waitUntil(
            [&] { return m_shared->count(line) > 0; }, tovratest::scaledMs(5000));
    }

    // Declared in the order of construction. Members are destroyed in reverse, so even without
    // cleanup() the front goes before the adapter it points to, and the adapter before the log
    // that its session writes to.
    std::unique_ptr<RecordingCallHost> m_host;
    std::unique_ptr<RecordingSessionCalls::Shared> m_shared;
    std::unique_ptr<KaloProxyAdapter> m_adapter;
    std::unique_ptr<Front> m_front;
};

void tst_QuickMainCallMedia::init()
{
    m_host = std::make_unique<RecordingCallHost>();
    m_host->setSelf({ QStringLiteral("id-alice"), QStringLiteral("alice"), QString() });
    m_shared = std::make_unique<RecordingSessionCalls::Shared>();
    // The session calls receive only a plain pointer to the log; the test keeps ownership and can
    // read it while the adapter owns the calls object.
    m_adapter = std::make_unique<KaloProxyAdapter>(
        std::make_unique<RecordingSessionCalls>(m_shared.get()), KaloProxyAdapter::TrustProvider(),
        nullptr);
    m_front = std::make_unique<Front>(m_adapter.get());
    QVERIFY(m_front->ready());
    QVERIFY(m_adapter->start(
        QStringLiteral("event-1"), QByteArray(32, '\x11'), QStringLiteral("relay:1")));
    // A successful start() does not mean that the session is already applying settings; this line
    // shows that it is, with the camera off.
    QVERIFY(waitFor(QStringLiteral("muteVideo 1")));
    // Drops the start-up lines. Otherwise the later wait for "muteVideo 1" in the camera row would
    // be met by this first one.
    m_shared->clear();
}

void tst_QuickMainCallMedia::cleanup()
{
    // The users go before what they use: the front holds a pointer to the adapter, and the
    // adapter's session writes to the shared log.
    m_front.reset();
    m_adapter.reset();
    m_shared.reset();
    m_host.reset();
}

void tst_QuickMainCallMedia::controlsReachTheRunningSession_data()
{
    QTest::addColumn<QByteArray>("signal");
    // An invalid QVariant means that the signal takes no argument.
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("applied");
    // The recorded flag tells whether the stream is muted, so switching the camera on gives 0 and
    // switching the microphone off gives 1.
    QTest::newRow("camera on") << QByteArray("signalAddVideo") << QVariant()
                               << QStringLiteral("muteVideo 0");
    QTest::newRow("microphone off")
        << QByteArray("signalMuteAudio") << QVariant() << QStringLiteral("muteAudio 1");
    QTest::newRow("hold") << QByteArray("signalHoldCall") << QVariant(true)
                          << QStringLiteral("putCallOnHold 1");
}

void tst_QuickMainCallMedia::controlsReachTheRunningSession()
{
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, argument);
    QFETCH(QString, applied);
    QObject *call = m_front->callWindow;
    // invokeMethod looks the signal up by name and argument types, and returns false when none
    // fits, so the bool is passed only for signals that declare one.
    const bool invoked = argument.isValid()
        ? QMetaObject::invokeMethod(call, signal.constData(), Q_ARG(bool, argument.toBool()))
        : QMetaObject::invokeMethod(call, signal.constData());
    QVERIFY(invoked);
    QVERIFY(waitFor(applied));

    // And back: the opposite control undoes it.
    if (signal == "signalAddVideo") {
        QVERIFY(QMetaObject::invokeMethod(call, "signalDropVideo"));
        QVERIFY(waitFor(QStringLiteral("muteVideo 1")));
    } else if (signal == "signalMuteAudio") {
        QVERIFY(QMetaObject::invokeMethod(call, "signalUnmuteAudio"));
        QVERIFY(waitFor(QStringLiteral("muteAudio 0")));
    } else {
        QVERIFY(QMetaObject::invokeMethod(call, "signalHoldCall", Q_ARG(bool, false)));
        QVERIFY(waitFor(QStringLiteral("putCallOnHold 0")));
    }
}

void tst_QuickMainCallMedia::joinFailureClosesTheWindow()
{
    // Both windows log calls from start-up on; clearing them makes the counts below concern this
    // failure alone.
    FrontTest::clearCalls(m_front->callWindow);
    FrontTest::clearCalls(m_front->mainWindow);
    // From the session loop's thread, as the adapter emits it.
    std::thread loop(
        [this] { emit m_adapter->connectionError(QStringLiteral("Error joining meeting")); });
    // After the join the signal has certainly been emitted, but the reaction belongs to this
    // thread and needs its event loop, which the wait below runs.
    loop.join();
    QVERIFY(tovratest::waitUntil(
        [&] {
            return calledNames(m_front->callWindow).contains(QStringLiteral("closeCallWindow"));
        },
        tovratest::scaledMs(5000)));
    // One argument list per recorded call: value 0 is the message and value 1 the title. There is
    // no further wait, so the box must have been requested by the time the close is seen.
    const QList<QVariantList> boxes
        = calledArgs(m_front->mainWindow, QStringLiteral("showMessageBox"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().value(0).toString(), QStringLiteral("Error joining meeting"));
    QCOMPARE(boxes.first().value(1).toString(), QStringLiteral("Meeting connection error"));

    // A second attach of the call window does not double the reaction.
    m_front->main->attachScenes(m_front->mainWindow, m_front->callWindow);
    // Cleared after the second attach, so a count of 2 below could only come from a doubled
    // connection.
    FrontTest::clearCalls(m_front->callWindow);
    emit m_adapter->connectionError(QStringLiteral("Error joining meeting"));
    tovratest::processPosted();
    QCOMPARE(calledNames(m_front->callWindow).count(QStringLiteral("closeCallWindow")), 1);
}

void tst_QuickMainCallMedia::shareNeedsAnOfferedTarget_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("app");
    QTest::addColumn<QString>("applied"); // empty: no share starts
    QTest::addColumn<bool>("floatingHanded");
    // Index 1 picks the second screen, whose id 22 appears in the line; the last figure is 0 for a
    // screen and 1 for a window.
    QTest::newRow("second screen")
        << 1 << false << QStringLiteral("screenSharing 1 1 22 0") << true;
    QTest::newRow("first window") << 0 << true << QStringLiteral("screenSharing 1 1 301 1")
                                  << false;
    // The floating window is handed over for any screen request, even one that is then refused;
    // window requests never carry it.
    QTest::newRow("screen index beyond the list") << 2 << false << QString() << true;
    QTest::newRow("negative window index") << -1 << true << QString() << false;
}

void tst_QuickMainCallMedia::shareNeedsAnOfferedTarget()
{
    QFETCH(int, index);
    QFETCH(bool, app);
    QFETCH(QString, applied);
    QFETCH(bool, floatingHanded);
    const QList<quint64> screens = { 11, 22 };
    const QList<quint64> windows = { 301 };
    QList<bool> handed;
    // Plays the part that turns a list index into a capture id. Returning false leaves the id
    // unset and refuses the share.
    m_front->main->callController()->setShareTarget(
        [&](int i, bool appSharing, QWindow *floating, quint64 *id) {
            // Recorded ahead of the range check, so refused requests are counted as well.
            handed << (floating != nullptr);
            const QList<quint64> &offered = appSharing ? windows : screens;
            // Both ends are checked: -1 fails the first test, and index 2 of two screens the
            // second.
            if (i < 0 || i >= offered.size())
                return false;
            *id = offered.at(i);
            return true;
        });
    // The call controls window that a screen capture leaves out.
    QWindow floating;
    FrontTest::callLog(m_front->callWindow)
        ->setProperty("floating", QVariant::fromValue<QObject *>(&floating));

    QVERIFY(QMetaObject::invokeMethod(
        m_front->callWindow, "signalStartScreenShare", Q_ARG(int, index), Q_ARG(bool, app)));
    // Compared without waiting, so the target must be asked for exactly once, while the signal is
    // being handled.
    QCOMPARE(handed, QList<bool> { floatingHanded });
    if (!applied.isEmpty()) {
        QVERIFY(waitFor(applied));
        return;
    }
    // Two full passes later still nothing was shared (never id 0).
    QVERIFY(tovratest::waitUntil([&] { return m_shared->count(QStringLiteral("cameras")) >= 2; },
        tovratest::scaledMs(5000)));
    // The filter matches part of a line, so a share with any id or flag would be caught.
    QVERIFY(m_shared->actions().filter(QStringLiteral("screenSharing")).isEmpty());
}

void tst_QuickMainCallMedia::ringingHelperIsPublished()
{
    QQmlContext *context = m_front->main->engine()->rootContext();
    auto *helper = qobject_cast<IncomingCallHelper *>(
        context->contextProperty("incomingCallHelper").value<QObject *>());
    // The cast gives null when the name is not published or holds another type.
    QVERIFY(helper);
    // A context property does not own its object, so the parent is what ties the helper's life to
    // the front's main object.
    QCOMPARE(helper->parent(), static_cast<QObject *>(m_front->main.get()));
    // Ringing is switched on by hand, so the stop can be checked without an incoming call.
    helper->setCallRinging(true);
    // Hanging up stops the ringing through the helper.
    m_front->main->callController()->handleStopAVSession();
    QVERIFY(!helper->callRinging());
}

QTEST_MAIN(tst_QuickMainCallMedia)
#include "tst_QuickMainCallMedia.moc"
