// Two call clients, each its own program, in one call through the test relay: alice shares her
// screen and bob sees it in his large view at her screen's size, while bob may not share until
// she stops; bob's new speaker subscribes alice's sound again, alice's new microphone publishes
// a new stream that bob hears.

#include "PeerChecks.h"
#include "PeerDriver.h"
#include "PeerEvents.h"
#include "platform/kalo/KaloHubWire.h"
#include "proto/protocol.pb.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QJsonDocument>
#include <QtTest>

using namespace peerchecks;
using namespace peerevents;
using tovratest::scaledMs;
using tovratest::waitUntil;

namespace {

// The relay's records from index from on, of user on channel, with that id.
int arrivals(TestRelay &relay, size_t from, const std::string &user, int channel, int id)
{
    const auto all = relay.arrivals();
    int n = 0;
    for (size_t i = from; i < all.size(); ++i)
        n += all[i].userId == user && all[i].channel == channel && all[i].id == id ? 1 : 0;
    return n;
}

} // namespace

class tst_PeerShareAndDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void shareShownLargeAndOthersBlocked();
    void speakerChangeSubscribesAgain();
    void microphoneChangePublishesAgain();

private:
    std::unique_ptr<PeerDriver> m_driver;
    PeerProcess *m_alice = nullptr;
    PeerProcess *m_bob = nullptr;
};

void tst_PeerShareAndDevices::initTestCase()
{
    m_driver = std::make_unique<PeerDriver>();
    QVERIFY2(m_driver->isValid(), qPrintable(m_driver->error()));
    PeerPairOptions options;
    options.aliceDevices = QStringLiteral("screen:800x600 green;microphone:660");
    options.bobDevices = QStringLiteral("speaker:Headset;screen:640x480 green");
    PeerPair pair;
    QVERIFY(m_driver->startPair(&pair, options));
    m_alice = pair.alice;
    m_bob = pair.bob;
}

void tst_PeerShareAndDevices::cleanupTestCase()
{
    m_driver.reset();
}

void tst_PeerShareAndDevices::shareShownLargeAndOthersBlocked()
{
    int a = m_alice->mark(), b = m_bob->mark();
    QVERIFY(m_alice->command(QLatin1String(callpeer::cmd::kShare), { { "screen", 1 } }));
    QVERIFY(!m_alice
                 ->waitEvent(
                     [](const QJsonObject &e) { return isRoot(e, "setScreenShareState", true); }, a)
                 .isEmpty());
    QVERIFY(
        !m_bob
             ->waitEvent(
                 [](const QJsonObject &e) { return isRoot(e, "setRemoteScreenShareState", true); },
                 b)
             .isEmpty());
    QVERIFY(
        countEvents(
            *m_bob, [](const QJsonObject &e) { return isRoot(e, "setScreenSharer", kAlice); }, b)
        > 0);
    // Alice's screen, at its own size, in bob's large view; her tile shows it too.
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) {
        const QJsonObject large = largeViewOf(tiles);
        return frames(large) > 0
            && nearColour(large.value(QLatin1String(callpeer::tile::kColour)).toString(), kGreen)
            && large.value(QLatin1String(callpeer::tile::kWidth)).toInt() == 800
            && large.value(QLatin1String(callpeer::tile::kHeight)).toInt() == 600;
    }));
    // The large view is told by its stream id; it is no participant's tile.
    QCOMPARE(largeViewOf(m_bob->lastTiles()).value(QLatin1String(callpeer::tile::kUser)).toString(),
        QString());

    // Bob asks while alice shares: his client does not even ask the relay. His hold, applied
    // after the share in the session's pass, marks that the share has been handled.
    const size_t before = m_driver->relay().arrivals().size();
    b = m_bob->mark();
    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kShare), { { "screen", 1 } }));
    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kHold)));
    QVERIFY(waitUntil(
        [&] { return arrivals(m_driver->relay(), before, "bob", 0, Proto::USER_ON_HOLD) == 1; },
        scaledMs(20000)));
    QCOMPARE(arrivals(m_driver->relay(), before, "bob", 0, Proto::SCREEN_SHARE_REQUEST), 0);
    QCOMPARE(
        countEvents(
            *m_bob, [](const QJsonObject &e) { return isRoot(e, "setScreenShareState", true); }, b),
        0);
    // Resumed, his camera comes back before he asks again (a share asked for with the camera
    // off would turn it off again when it stops).
    a = m_alice->mark();
    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kResume)));
    QVERIFY(!m_alice
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kBob, callpeer::change::kHideAvatar);
                     },
                     a)
                 .isEmpty());

    // Alice stops: bob is free to share, and his next request is accepted.
    b = m_bob->mark();
    a = m_alice->mark();
    QVERIFY(m_alice->command(QLatin1String(callpeer::cmd::kStopShare)));
    QVERIFY(
        !m_alice
             ->waitEvent(
                 [](const QJsonObject &e) { return isRoot(e, "setScreenShareState", false); }, a)
             .isEmpty());
    QVERIFY(
        !m_bob
             ->waitEvent(
                 [](const QJsonObject &e) { return isRoot(e, "setRemoteScreenShareState", false); },
                 b)
             .isEmpty());
    a = m_alice->mark();
    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kShare), { { "screen", 1 } }));
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) { return isRoot(e, "setScreenShareState", true); }, b)
                 .isEmpty());
    QVERIFY(
        !m_alice
             ->waitEvent([](const QJsonObject &e) { return isRoot(e, "setScreenSharer", kBob); }, a)
             .isEmpty());
    QVERIFY(m_alice->waitTiles([](const QJsonArray &tiles) {
        const QJsonObject large = largeViewOf(tiles);
        return frames(large) > 0
            && nearColour(large.value(QLatin1String(callpeer::tile::kColour)).toString(), kGreen)
            && large.value(QLatin1String(callpeer::tile::kWidth)).toInt() == 640;
    }));
    b = m_bob->mark();
    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kStopShare)));
    QVERIFY(
        !m_bob
             ->waitEvent(
                 [](const QJsonObject &e) { return isRoot(e, "setScreenShareState", false); }, b)
             .isEmpty());
    // Back on the cameras.
    QVERIFY(m_bob->waitTiles([](const QJsonArray &t) { return showsColour(t, kAlice, kRed); }));
    QVERIFY2(m_alice->waitTiles([](const QJsonArray &t) { return showsColour(t, kBob, kBlue); }),
        QJsonDocument(m_alice->lastTiles()).toJson(QJsonDocument::Compact).constData());
}

void tst_PeerShareAndDevices::speakerChangeSubscribesAgain()
{
    QVERIFY(m_bob->waitAudio([](const QJsonArray &s) { return hears(s, kAlice, 440); }));
    const QString key = PeerProcess::audioOf(m_bob->lastAudio(), kAlice)
                            .value(QLatin1String(callpeer::audio::kStream))
                            .toString();
    const double played = PeerProcess::audioOf(m_bob->lastAudio(), kAlice)
                              .value(QLatin1String(callpeer::audio::kFrames))
                              .toDouble();
    const size_t before = m_driver->relay().arrivals().size();
    QVERIFY(
        m_bob->command(QLatin1String(callpeer::cmd::kSelectSpeaker), { { "name", "Headset" } }));
    // Out of the old subscription and into a new one on bob's hub link; video stays.
    QVERIFY(waitUntil(
        [&] {
            return arrivals(m_driver->relay(), before, "bob", kalo::hubwire::kControlChannel,
                       kalo::hubwire::Subscribe)
                == 1;
        },
        scaledMs(20000)));
    QCOMPARE(arrivals(m_driver->relay(), before, "bob", kalo::hubwire::kControlChannel,
                 kalo::hubwire::Unsubscribe),
        1);
    // The same stream of alice's, heard again from a fresh count.
    QVERIFY(m_bob->waitAudio([&](const QJsonArray &s) {
        const QJsonObject stream = PeerProcess::audioOf(s, kAlice);
        return hears(s, kAlice, 440)
            && stream.value(QLatin1String(callpeer::audio::kStream)).toString() == key
            && stream.value(QLatin1String(callpeer::audio::kFrames)).toDouble() < played;
    }));
    QVERIFY(m_bob->waitTiles([](const QJsonArray &t) { return showsColour(t, kAlice, kRed); }));
}

void tst_PeerShareAndDevices::microphoneChangePublishesAgain()
{
    QVERIFY(m_bob->waitAudio([](const QJsonArray &s) { return hears(s, kAlice, 440); }));
    const QString key = PeerProcess::audioOf(m_bob->lastAudio(), kAlice)
                            .value(QLatin1String(callpeer::audio::kStream))
                            .toString();
    const size_t before = m_driver->relay().arrivals().size();
    QVERIFY(
        m_alice->command(QLatin1String(callpeer::cmd::kSelectMicrophone), { { "name", "660" } }));
    // A new audio stream, announced once; the old one taken back.
    QVERIFY(waitUntil(
        [&] {
            return arrivals(m_driver->relay(), before, "alice", 0, Proto::AV_STREAM_PUBLISHED) == 1;
        },
        scaledMs(20000)));
    QCOMPARE(arrivals(m_driver->relay(), before, "alice", kalo::hubwire::kControlChannel,
                 kalo::hubwire::Unpublish),
        1);
    QVERIFY(m_bob->waitAudio([&](const QJsonArray &s) {
        const QJsonObject stream = PeerProcess::audioOf(s, kAlice);
        return hears(s, kAlice, 660)
            && stream.value(QLatin1String(callpeer::audio::kStream)).toString() != key;
    }));
    // Alice still hears bob.
    QVERIFY(m_alice->waitAudio([](const QJsonArray &s) { return hears(s, kBob, 880); }));
}

QTEST_GUILESS_MAIN(tst_PeerShareAndDevices)
#include "tst_PeerShareAndDevices.moc"
