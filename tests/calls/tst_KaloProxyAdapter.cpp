// The session adapter's state and its session loop over a recording set of library calls: start
// and stop in every state, the connect time-out, the waits from several threads, the control
// requests applied pass by pass (mute, hold, share, devices) and the device lists.

#include "RecordingCallHost.h"
#include "RecordingSessionCalls.h"
#include "calls/KaloProxyAdapter.h"
#include "calls/KaloSessionCalls.h"
#include "platform/tovracore/TovraCore.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QFutureWatcher>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QByteArray kKey = QByteArray(32, '\x5a');

} // namespace

class tst_KaloProxyAdapter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startRefusals_data();
    void startRefusals();
    void startTwiceKeepsTheFirstSession();
    void sessionCallsInOrder();
    void earlyEnds_data();
    void earlyEnds();
    void stopWithoutSessionResetsOnlyControls();
    void endCallRequestSurvivesALaterStop();
    void connectTimeOutEmitsOnce();
    void waitsFromSeveralThreads();
    void onFinishedWithoutSessionRunsAtOnce();
    void onFinishedStillWaitingGoesWithTheAdapter();
    void holdMutesAndRestores();
    void screenShareStartAndStop();
    void deviceListsAndDefaults();
    void selectionsSwitchDevices();
    void failedCameraListLeavesItEmpty();

private:
    // A running session whose first pass is done.
    void startConnected();
    bool waitFor(const QString &line, int count = 1)
    {
        return tovratest::waitUntil(
            [&] { return m_shared->count(line) >= count; }, tovratest::scaledMs(5000));
    }
    bool waitIdle()
    {
        return tovratest::waitUntil(
            [&] { return !m_adapter->isRunning(); }, tovratest::scaledMs(5000));
    }

    std::unique_ptr<RecordingCallHost> m_host;
    std::unique_ptr<RecordingSessionCalls::Shared> m_shared;
    std::unique_ptr<KaloProxyAdapter> m_adapter;
};

void tst_KaloProxyAdapter::init()
{
    m_host = std::make_unique<RecordingCallHost>();
    m_host->setSelf(
        { QStringLiteral("id-alice"), QStringLiteral("alice"), QStringLiteral("Alice") });
    m_shared = std::make_unique<RecordingSessionCalls::Shared>();
    m_adapter = std::make_unique<KaloProxyAdapter>(
        std::make_unique<RecordingSessionCalls>(m_shared.get()),
        [] { return QByteArrayLiteral("PEM"); }, nullptr);
}

void tst_KaloProxyAdapter::cleanup()
{
    m_adapter.reset();
    m_shared.reset();
    m_host.reset();
}

void tst_KaloProxyAdapter::startConnected()
{
    QVERIFY(m_adapter->start(QStringLiteral("event-1"), kKey, QStringLiteral("relay:4433")));
    // The camera starts muted: the first pass applies it.
    QVERIFY(waitFor(QStringLiteral("muteVideo 1")));
}

void tst_KaloProxyAdapter::startRefusals_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("running");
    QTest::newRow("no call key: the media would go out under a key of zeros")
        << QByteArray() << false;
    // The stream crypto registers such a key keyless: every frame would go out empty.
    QTest::newRow("a call key one byte short")
        << QByteArray(TOVRA_CALL_KEY_LENGTH - 1, '\x5a') << false;
    QTest::newRow("a call key one byte long")
        << QByteArray(TOVRA_CALL_KEY_LENGTH + 1, '\x5a') << false;
    QTest::newRow("a session already runs") << kKey << true;
}

void tst_KaloProxyAdapter::startRefusals()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, running);
    if (running)
        startConnected();
    m_shared->clear();
    QVERIFY(!m_adapter->start(QStringLiteral("event-2"), key, QStringLiteral("relay:1")));
    QCOMPARE(m_adapter->isRunning(), running);
    if (!running) {
        QVERIFY(m_shared->lines().isEmpty());
        return;
    }
    // The first session goes on: its passes still ask the library.
    QVERIFY(waitFor(QStringLiteral("cameras"), 2));
    QVERIFY(m_shared->actions().filter(QStringLiteral("initialize")).isEmpty());
}

void tst_KaloProxyAdapter::startTwiceKeepsTheFirstSession()
{
    startConnected();
    QVERIFY(!m_adapter->start(QStringLiteral("event-2"), kKey, QStringLiteral("relay:2")));
    m_adapter->stop(false);
    m_adapter->waitForFinished();
    QVERIFY(!m_adapter->isRunning());
    const QStringList initialized = m_shared->lines().filter(QStringLiteral("initialize"));
    QCOMPARE(initialized,
        QStringList { QStringLiteral("initialize relay:4433 alice id-alice event-1 callbacks") });
    QCOMPARE(m_shared->count(QStringLiteral("close 0")), 1);
}

void tst_KaloProxyAdapter::sessionCallsInOrder()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->inputs = QStringList { QStringLiteral("mic") };
        m_shared->outputs = QStringList { QStringLiteral("spk") };
    }
    startConnected();
    m_adapter->stop(false);
    m_adapter->waitForFinished();
    const QStringList expected = { QStringLiteral("trust PEM"),
        QStringLiteral("initialize relay:4433 alice id-alice event-1 callbacks"),
        // An empty camera selection goes on as an empty name.
        QStringLiteral("initVideo 360x360@10 YUV420P 500 1 []"),
        QStringLiteral("initAudio 48000 16 1 PCM 100 1"),
        QStringLiteral("connect relay:4433 event-1"), QStringLiteral("muteVideo 1"),
        QStringLiteral("close 0") };
    QCOMPARE(m_shared->actions(), expected);
}

void tst_KaloProxyAdapter::earlyEnds_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("initializeResult");
    QTest::addColumn<int>("connectResult");
    QTest::addColumn<QStringList>("actions");
    const QString init = QStringLiteral("initialize relay:1 alice id-alice event-1 callbacks");
    QTest::addColumn<bool>("failsLater");
    QTest::newRow("no relay address: nothing is started")
        << QString() << 0 << 0 << QStringList() << false;
    QTest::newRow("library start fails")
        << QStringLiteral("relay:1") << 2 << 0 << QStringList { QStringLiteral("trust PEM"), init }
        << false;
    // The library must let go of the session's callback object before the loop frees it.
    QTest::newRow("relay connect fails: the library session is closed")
        << QStringLiteral("relay:1") << 0 << 1
        << QStringList { QStringLiteral("trust PEM"), init,
               QStringLiteral("initVideo 360x360@10 YUV420P 500 1 []"),
               QStringLiteral("initAudio 48000 16 1 PCM 100 1"),
               QStringLiteral("connect relay:1 event-1"), QStringLiteral("close 0") }
        << false;
    // The connect started, then the relay link ended before the relay took the session in.
    QTest::newRow("relay connect fails later: the session ends before its time-out")
        << QStringLiteral("relay:1") << 0 << 0
        << QStringList { QStringLiteral("trust PEM"), init,
               QStringLiteral("initVideo 360x360@10 YUV420P 500 1 []"),
               QStringLiteral("initAudio 48000 16 1 PCM 100 1"),
               QStringLiteral("connect relay:1 event-1"), QStringLiteral("muteVideo 1"),
               QStringLiteral("close 0") }
        << true;
}

void tst_KaloProxyAdapter::earlyEnds()
{
    QFETCH(QString, server);
    QFETCH(int, initializeResult);
    QFETCH(int, connectResult);
    QFETCH(QStringList, actions);
    QFETCH(bool, failsLater);
    m_shared->initializeResult = initializeResult;
    m_shared->connectResult = connectResult;
    m_shared->connected = !failsLater;
    m_shared->connectFailed = failsLater;
    // Long enough that only the failed connect can end the session within the wait.
    m_adapter->setConnectTimeoutMs(tovratest::scaledMs(60000));
    QSignalSpy errors(m_adapter.get(), &KaloProxyAdapter::connectionError);
    QVERIFY(m_adapter->start(QStringLiteral("event-1"), kKey, server));
    QVERIFY(waitIdle());
    QCOMPARE(m_shared->actions(), actions);
    // Said once: the call window closes with it, and call control ends the call.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Error joining meeting"));

    // A failed session never blocks the next one, and its report is its own.
    m_shared->initializeResult = 0;
    m_shared->connectResult = 0;
    m_shared->connected = true;
    m_shared->connectFailed = false;
    m_shared->clear();
    startConnected();
    m_adapter->stop(false);
    m_adapter->waitForFinished();
    QCOMPARE(errors.count(), 1);
}

void tst_KaloProxyAdapter::stopWithoutSessionResetsOnlyControls()
{
    m_adapter->muteAudio();
    m_adapter->unmuteCamera();
    m_adapter->putCallOnHold(true);
    m_adapter->selectCamera(QStringLiteral("Front"));
    m_adapter->stop(false);
    m_adapter->waitForFinished(); // returns at once
    QVERIFY(!m_adapter->isRunning());
    QVERIFY(m_shared->lines().isEmpty());

    // Microphone on, camera off, no hold; the camera choice stays.
    startConnected();
    QVERIFY(waitFor(QStringLiteral("cameras"), 3));
    const QStringList actions = m_shared->actions();
    QVERIFY(actions.contains(QStringLiteral("initVideo 360x360@10 YUV420P 500 1 [Front]")));
    QVERIFY(actions.filter(QStringLiteral("muteAudio")).isEmpty());
    QVERIFY(actions.filter(QStringLiteral("putCallOnHold")).isEmpty());
}

void tst_KaloProxyAdapter::endCallRequestSurvivesALaterStop()
{
    startConnected();
    m_adapter->stop(true);
    m_adapter->stop(false);
    m_adapter->waitForFinished();
    QCOMPARE(m_shared->count(QStringLiteral("close 1")), 1);
    QCOMPARE(m_shared->count(QStringLiteral("close 0")), 0);

    // Only the next start clears it.
    m_shared->clear();
    startConnected();
    m_adapter->stop(false);
    m_adapter->waitForFinished();
    QCOMPARE(m_shared->count(QStringLiteral("close 0")), 1);
}

void tst_KaloProxyAdapter::connectTimeOutEmitsOnce()
{
    m_shared->connected = false;
    m_adapter->setConnectTimeoutMs(300);
    QSignalSpy errors(m_adapter.get(), &KaloProxyAdapter::connectionError);
    QVERIFY(m_adapter->start(QStringLiteral("event-1"), kKey, QStringLiteral("relay:1")));
    QVERIFY(waitIdle());
    QCOMPARE(m_shared->count(QStringLiteral("close 0")), 1);
    // The relay coming up after the time-out changes nothing.
    m_shared->connected = true;
    tovratest::processPosted();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Error joining meeting"));
    // The failed session does not hold up the next.
    m_shared->clear();
    startConnected();
}

void tst_KaloProxyAdapter::waitsFromSeveralThreads()
{
    startConnected();
    std::atomic<int> returned { 0 };
    std::atomic<int> returnedWhileRunning { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            m_adapter->waitForFinished();
            if (m_adapter->isRunning())
                ++returnedWhileRunning;
            ++returned;
        });
    QThread *gui = QThread::currentThread();
    QList<bool> ranOnGui;
    QList<bool> runningWhenCalled;
    for (int i = 0; i < 2; ++i)
        m_adapter->onFinished([&] {
            ranOnGui << (QThread::currentThread() == gui);
            runningWhenCalled << m_adapter->isRunning();
        });
    QCOMPARE(ranOnGui.size(), 0);
    QCOMPARE(returned.load(), 0);

    // Stopped from yet another thread.
    std::thread stopper([&] { m_adapter->stop(false); });
    stopper.join();
    QVERIFY(tovratest::waitUntil(
        [&] { return returned.load() == 3 && ranOnGui.size() == 2; }, tovratest::scaledMs(5000)));
    for (std::thread &waiter : waiters)
        waiter.join();
    QCOMPARE(returnedWhileRunning.load(), 0);
    QCOMPARE(ranOnGui, (QList<bool> { true, true }));
    QCOMPARE(runningWhenCalled, (QList<bool> { false, false }));
    // Exactly once each.
    tovratest::processPosted();
    QCOMPARE(ranOnGui.size(), 2);
}

void tst_KaloProxyAdapter::onFinishedWithoutSessionRunsAtOnce()
{
    int calls = 0;
    bool sawRunning = true;
    m_adapter->onFinished([&] {
        ++calls;
        sawRunning = m_adapter->isRunning();
    });
    QCOMPARE(calls, 1);
    QVERIFY(!sawRunning);
    // An empty callback is never called (and does not crash).
    m_adapter->onFinished({});
}

// The adapter goes while a callback still waits for the session's end: the callback is never
// run, and what waited for it goes too.
void tst_KaloProxyAdapter::onFinishedStillWaitingGoesWithTheAdapter()
{
    startConnected();
    auto token = std::make_shared<int>(0);
    int calls = 0;
    m_adapter->onFinished([token, &calls] { ++calls; });
    QCOMPARE(token.use_count(), 2L);
    // What waits is the adapter's own, so it cannot outlive it.
    const auto watchers = m_adapter->findChildren<QFutureWatcherBase *>();
    QCOMPARE(watchers.size(), 1);
    QSignalSpy gone(watchers.first(), &QObject::destroyed);
    m_adapter.reset();
    tovratest::processPosted();
    QCOMPARE(gone.count(), 1);
    QCOMPARE(calls, 0);
    QCOMPARE(token.use_count(), 1L);
}

void tst_KaloProxyAdapter::holdMutesAndRestores()
{
    startConnected();
    m_adapter->unmuteCamera();
    QVERIFY(waitFor(QStringLiteral("muteVideo 0")));
    m_shared->clear();

    m_adapter->putCallOnHold(true);
    QVERIFY(waitFor(QStringLiteral("muteAudio 1")));
    QVERIFY(waitFor(QStringLiteral("muteVideo 1")));
    QStringList actions = m_shared->actions();
    QCOMPARE(actions.mid(0, 2),
        (QStringList { QStringLiteral("putCallOnHold 1"), QStringLiteral("audioDeviceStop") }));
    QVERIFY(m_host->notices().isEmpty());

    m_shared->clear();
    m_adapter->putCallOnHold(false);
    QVERIFY(waitFor(QStringLiteral("muteAudio 0")));
    QVERIFY(waitFor(QStringLiteral("muteVideo 0")));
    actions = m_shared->actions();
    QCOMPARE(actions.mid(0, 2),
        (QStringList { QStringLiteral("putCallOnHold 0"), QStringLiteral("audioDeviceStart") }));
    // The call window's buttons show the restored requests.
    QCOMPARE(m_host->notices(),
        (QStringList { QStringLiteral("updateAudioMuteState false"),
            QStringLiteral("updateCameraMuteState false") }));
}

void tst_KaloProxyAdapter::screenShareStartAndStop()
{
    startConnected();
    m_shared->clear();
    m_adapter->startScreenShare(7, true);
    QVERIFY(waitFor(QStringLiteral("screenSharing 1 1 7 1")));
    m_adapter->stopScreenShare();
    QVERIFY(waitFor(QStringLiteral("screenSharing 0 1 7 1")));
    QVERIFY(waitFor(QStringLiteral("cameras"), 6));
    QCOMPARE(m_shared->actions().filter(QStringLiteral("screenSharing")).size(), 2);
}

void tst_KaloProxyAdapter::deviceListsAndDefaults()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        // Qt lists a nameless device where no sound server runs.
        m_shared->inputs = QStringList { QStringLiteral("usb"), QString(),
            QStringLiteral("Built-in"), QStringLiteral("usb") };
        m_shared->outputs
            = QStringList { QString(), QStringLiteral("hdmi"), QStringLiteral("Analog") };
        m_shared->cameraNames = QStringList { QStringLiteral("cam-b"), QStringLiteral("cam-a") };
        m_shared->cameraDescriptions
            = QStringList { QStringLiteral("Back"), QStringLiteral("Front") };
    }
    // Before any session nothing is listed.
    QCOMPARE(m_adapter->audioInputDevices(), qMakePair(QStringList(), QString()));
    QCOMPARE(m_adapter->audioOutputDevices(), qMakePair(QStringList(), QString()));
    QCOMPARE(m_adapter->cameraDevices(), qMakePair(QStringList(), QStringList()));

    startConnected();
    QCOMPARE(m_adapter->audioInputDevices(),
        qMakePair(QStringList { QStringLiteral("Built-in"), QStringLiteral("usb") },
            QStringLiteral("usb")));
    QCOMPARE(m_adapter->audioOutputDevices(),
        qMakePair(QStringList { QStringLiteral("Analog"), QStringLiteral("hdmi") },
            QStringLiteral("hdmi")));
    // Cameras keep the layer's order.
    QCOMPARE(m_adapter->cameraDevices(),
        qMakePair(QStringList { QStringLiteral("cam-b"), QStringLiteral("cam-a") },
            QStringList { QStringLiteral("Back"), QStringLiteral("Front") }));
    // The defaults are what the session starts on: no switch.
    QVERIFY(m_shared->actions().filter(QStringLiteral("audioDeviceReset")).isEmpty());

    // A device plugged in is noticed by the next passes.
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->inputs.append(QStringLiteral("Headset"));
    }
    QVERIFY(tovratest::waitUntil(
        [&] { return m_adapter->audioInputDevices().first.contains(QStringLiteral("Headset")); },
        tovratest::scaledMs(5000)));
}

void tst_KaloProxyAdapter::selectionsSwitchDevices()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->inputs = QStringList { QStringLiteral("usb"), QStringLiteral("Headset") };
        m_shared->outputs = QStringList { QStringLiteral("hdmi") };
    }
    // Chosen before the call: the first pass switches.
    m_adapter->selectMicrophone(QStringLiteral("Headset"));
    QCOMPARE(m_adapter->selectedMicrophone(), QStringLiteral("Headset"));
    m_adapter->muteAudio();
    startConnected();
    QVERIFY(waitFor(QStringLiteral("input [Headset]")));
    QStringList actions = m_shared->actions();
    const int reset = actions.indexOf(QStringLiteral("audioDeviceReset"));
    QVERIFY(reset >= 0);
    QVERIFY(reset < actions.indexOf(QStringLiteral("input [Headset]")));
    QVERIFY(actions.filter(QStringLiteral("output")).isEmpty());
    // The microphone mute is applied again to the new device.
    QVERIFY(waitFor(QStringLiteral("muteAudio 1"), 2));

    m_shared->clear();
    m_adapter->selectCamera(QStringLiteral("cam-a"));
    QVERIFY(waitFor(QStringLiteral("camera [cam-a]")));
    // The camera mute follows the camera.
    QVERIFY(waitFor(QStringLiteral("muteVideo 1")));

    // Back to the default: an empty selection means the system's.
    m_shared->clear();
    m_adapter->selectMicrophone(QString());
    QVERIFY(waitFor(QStringLiteral("input [usb]")));
    QCOMPARE(m_shared->count(QStringLiteral("audioDeviceReset")), 1);

    // Selections outlive the session.
    m_adapter->stop(false);
    m_adapter->waitForFinished();
    QCOMPARE(m_adapter->selectedCamera(), QStringLiteral("cam-a"));
}

void tst_KaloProxyAdapter::failedCameraListLeavesItEmpty()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->camerasFail = true;
    }
    startConnected();
    QCOMPARE(m_adapter->cameraDevices(), qMakePair(QStringList(), QStringList()));
}

QTEST_GUILESS_MAIN(tst_KaloProxyAdapter)
#include "tst_KaloProxyAdapter.moc"
