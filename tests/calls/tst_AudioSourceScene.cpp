// The audio source scene: the default microphone at start, switching to a named one, mute, and
// stopping and starting again with its push thread.

#include "SceneTestSupport.h"
#include "calls/AudioSourceScene.h"
#include "platform/kalo/KaloGraph.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QtTest/QtTest>

namespace {

// Goes to waitUntil as the limit of each wait here, so it is stretched by the time scale and is
// not a fixed delay.
int waitMs()
{
    return tovratest::scaledMs(10000);
}

// A monitor on the scene's input node, as the hub's publish node would take its audio.
// Declared before the scene: the scene calls its monitor until the scene is gone.
struct Listener
{
    TestMonitor monitor;
    // Made from the monitor, so it has to stay declared after it. The destructor body gives the
    // node back before the monitor member goes.
    KaloNode *node = monitorNode(monitor);
    ~Listener() { KaloNodeRelease(node); }

    // Clears the monitor first, so that later waits look at what arrives from this input and not
    // from an earlier one. Gives false for a null input or one that belongs to no scene.
    bool attach(KaloNode *input)
    {
        monitor.clear();
        return input && input->scene.load()
            && KaloSceneConnectNodes(input->scene.load(), node, input) == KALO_OK;
    }
    // Waits for a block whose tone is about that frequency.
    bool waitForTone(double frequency)
    {
        return tovratest::waitUntil(
            [&] {
                const auto blocks = monitor.items(KALO_AV_KIND_DATA);
                if (blocks.isEmpty())
                    return false;
                const auto &samples = blocks.last().samples;
                // The rate is fixed at 48000, so this check fits only scenes started at that rate;
                // the 16000 start below looks at the format instead.
                const double tone
                    = kalo::toneFrequency(samples.data(), samples.size(), 48000);
                // Five percent either way: 300 takes tones between 285 and 315, 1200 those between
                // 1140 and 1260, so the two microphones cannot be mixed up.
                return std::abs(tone - frequency) < frequency / 20;
            },
            waitMs());
    }
};

} // namespace

class tst_AudioSourceScene : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultMicrophone();
    void switchInput();
    void switchToUnknownDevice();
    void mute();
    void stopAndInitAgain();
};

void tst_AudioSourceScene::init()
{
    // Each entry gives a device name and the tone the tests then listen for. The scene opens the
    // first, Desk, when no name is given.
    QCOMPARE(KaloAVSetDevices("microphone:Desk 300;microphone:Head 1200"), KALO_OK);
}

void tst_AudioSourceScene::cleanup()
{
    KaloAVSetDevices(nullptr);
}

void tst_AudioSourceScene::defaultMicrophone()
{
    Listener listener;
    AudioSourceScene scene;
    QVERIFY(!scene.InputNode());
    scene.Init(48000, 1, 16);
    QVERIFY(scene.InputNode());
    // The name stops at 15 characters, the most Linux keeps for a thread name.
    QVERIFY(tovratest::waitUntil(
        [] { return threadNames().contains(QStringLiteral("AudioSourceScen")); }, waitMs()));
    QVERIFY(listener.attach(scene.InputNode()));
    QVERIFY(listener.waitForTone(300));
    // Blocks of 512 samples.
    QCOMPARE(listener.monitor.items(KALO_AV_KIND_DATA).last().samples.size(), size_t(512));
}

void tst_AudioSourceScene::switchInput()
{
    Listener listener;
    AudioSourceScene scene;
    scene.Init(48000, 1, 16);
    KaloNode *before = scene.InputNode();
    KaloScene *kaloScene = before->scene.load();
    // Has to be announced before the call that logs it. The inner quotes are those QDebug puts
    // around a QString.
    QTest::ignoreMessage(QtDebugMsg, "AudioSourceScene::switchInput \"Head 1200\"");
    scene.switchInput(QStringLiteral("Head 1200"));
    KaloNode *after = scene.InputNode();
    QVERIFY(after);
    QCOMPARE(after->scene.load(), kaloScene); // the same scene, a new node
    {
        // Guards the node list against the scene's other thread, and is let go before the listener
        // connects and waits. One node means the old input was taken out, not left beside the new
        // one.
        std::lock_guard<std::recursive_mutex> guard(kaloScene->mutex);
        QCOMPARE(kaloScene->nodes.size(), size_t(1));
    }
    QVERIFY(listener.attach(after));
    QVERIFY(listener.waitForTone(1200));
}

void tst_AudioSourceScene::switchToUnknownDevice()
{
    AudioSourceScene scene;
    // Without a scene nothing happens.
    QTest::ignoreMessage(QtDebugMsg, "AudioSourceScene::switchInput \"Desk 300\"");
    scene.switchInput(QStringLiteral("Desk 300"));
    QVERIFY(!scene.InputNode());

    scene.Init(48000, 1, 16);
    QTest::ignoreMessage(QtDebugMsg, "AudioSourceScene::switchInput \"Gone\"");
    QTest::ignoreMessage(QtDebugMsg, "Couldn't create source");
    scene.switchInput(QStringLiteral("Gone"));
    // A failed switch does not fall back to the microphone that was open before.
    QVERIFY(!scene.InputNode());
}

void tst_AudioSourceScene::mute()
{
    Listener listener;
    AudioSourceScene scene;
    scene.Init(48000, 1, 16);
    QVERIFY(listener.attach(scene.InputNode()));
    QVERIFY(listener.waitForTone(300));
    scene.Mute(true);
    QVERIFY(tovratest::waitUntil(
        [&] { return listener.monitor.events().contains(KALO_AV_EVENT_PAUSED); }, waitMs()));
    QVERIFY(scene.InputNode()->paused);
    // Drops the blocks from before the pause, so the tone found below has to come from audio
    // pushed after it.
    listener.monitor.clear();
    scene.Mute(false);
    QVERIFY(tovratest::waitUntil(
        [&] { return listener.monitor.events().contains(KALO_AV_EVENT_RESUMED); }, waitMs()));
    QVERIFY(listener.waitForTone(300));
}

void tst_AudioSourceScene::stopAndInitAgain()
{
    Listener listener;
    AudioSourceScene scene;
    scene.Init(48000, 1, 16);
    scene.Init(48000, 2, 16); // a second start stops the first
    QVERIFY(tovratest::waitUntil(
        [] { return threadNames().count(QStringLiteral("AudioSourceScen")) == 1; }, waitMs()));
    scene.Stop();
    QVERIFY(!scene.InputNode());
    // Checked without a wait: the push thread must have ended by the time Stop returns.
    QVERIFY(!threadNames().contains(QStringLiteral("AudioSourceScen")));
    scene.Stop(); // twice is harmless

    scene.Init(16000, 1, 16);
    QVERIFY(listener.attach(scene.InputNode()));
    QVERIFY(tovratest::waitUntil(
        [&] { return !listener.monitor.items(KALO_AV_KIND_FORMAT).isEmpty(); }, waitMs()));
    // An audio format item carries the sample rate in width, so this shows that the new start took
    // its own rate and not the earlier 48000.
    QCOMPARE(listener.monitor.items(KALO_AV_KIND_FORMAT).first().width, 16000);
}

// No window or picture is needed here, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_AudioSourceScene)
#include "tst_AudioSourceScene.moc"
