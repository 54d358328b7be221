// Two call clients, each its own program, in one call through the test relay: bob comes after
// alice has published. Each sees its own preview and the other's camera, hears the other's tone;
// a camera turned off shows the avatar at the other side and back; a muted microphone falls
// silent there and is heard again once unmuted.

#include "PeerChecks.h"
#include "PeerDriver.h"
#include "PeerEvents.h"
#include "platform/kalo/KaloHubWire.h"
#include "proto/protocol.pb.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QtTest>

using namespace peerchecks;
using peerevents::waitSoundStops;
using tovratest::scaledMs;
using tovratest::waitUntil;

namespace {

bool isTileChange(const QJsonObject &e, const QString &user, const char *change)
{
    return e.value(QStringLiteral("event")).toString() == QLatin1String(callpeer::ev::kTile)
        && e.value(QStringLiteral("user")).toString() == user
        && e.value(QStringLiteral("change")).toString() == QLatin1String(change);
}

} // namespace

class tst_PeerPictureAndSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void picturesAndTonesBothWays();
    void cameraOffShowsTheAvatar();
    void mutedMicrophoneFallsSilent();

private:
    std::unique_ptr<PeerDriver> m_driver;
    PeerProcess *m_alice = nullptr;
    PeerProcess *m_bob = nullptr;
};

void tst_PeerPictureAndSound::initTestCase()
{
    m_driver = std::make_unique<PeerDriver>();
    QVERIFY2(m_driver->isValid(), qPrintable(m_driver->error()));
    m_alice = m_driver->launch(kAlice, QStringLiteral("red"), 440);
    m_bob = m_driver->launch(kBob, QStringLiteral("blue"), 880);
    QVERIFY(m_alice && m_bob);
    QVERIFY(m_driver->join(m_alice));
    // Both of alice's streams announced before bob comes: he learns of them as a late joiner.
    QVERIFY(waitUntil(
        [&] {
            int announced = 0;
            for (const RelayCore::Arrival &a : m_driver->relay().arrivals())
                announced += a.id == Proto::AV_STREAM_PUBLISHED && a.userId == "alice" ? 1 : 0;
            return announced == 2;
        },
        scaledMs(20000)));
    QVERIFY(m_driver->join(m_bob));
}

void tst_PeerPictureAndSound::cleanupTestCase()
{
    m_driver.reset();
}

void tst_PeerPictureAndSound::cleanup()
{
    if (QTest::currentTestFailed() && m_driver)
        m_driver->dumpLogs();
}

void tst_PeerPictureAndSound::picturesAndTonesBothWays()
{
    QVERIFY(m_alice->waitTiles([](const QJsonArray &tiles) {
        return showsColour(tiles, QStringLiteral(":preview"), kRed)
            && showsColour(tiles, kBob, kBlue);
    }));
    // Her tile leaves its starting avatar once her pictures come.
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) {
        return showsColour(tiles, QStringLiteral(":preview"), kBlue)
            && showsColour(tiles, kAlice, kRed)
            && !PeerProcess::tileOf(tiles, kAlice)
                    .value(QLatin1String(callpeer::tile::kShowAvatar))
                    .toBool();
    }));
    // Each remote tile shows the stream it was given, at the camera's size.
    const QJsonObject aliceAtBob = PeerProcess::tileOf(m_bob->lastTiles(), kAlice);
    QVERIFY(!aliceAtBob.value(QLatin1String(callpeer::tile::kStream)).toString().isEmpty());
    QCOMPARE(aliceAtBob.value(QLatin1String(callpeer::tile::kWidth)).toInt(), 360);
    QCOMPARE(aliceAtBob.value(QLatin1String(callpeer::tile::kShowAvatar)).toBool(), false);
    // Every frame decrypted and decoded.
    QVERIFY(aliceAtBob.value(QLatin1String(callpeer::hub::kDecoded)).toDouble() > 0);
    QCOMPARE(aliceAtBob.value(QLatin1String(callpeer::hub::kRejected)).toDouble(), 0.0);

    QVERIFY(m_alice->waitAudio([](const QJsonArray &s) { return hears(s, kBob, 880); }));
    QVERIFY(m_bob->waitAudio([](const QJsonArray &s) { return hears(s, kAlice, 440); }));
}

void tst_PeerPictureAndSound::cameraOffShowsTheAvatar()
{
    int from = m_bob->mark();
    QVERIFY(m_alice->command(QLatin1String(callpeer::cmd::kCameraOff)));
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kShowAvatar);
                     },
                     from)
                 .isEmpty());
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) {
        return PeerProcess::tileOf(tiles, kAlice)
            .value(QLatin1String(callpeer::tile::kShowAvatar))
            .toBool();
    }));
    // Alice still sees bob: only her camera is off.
    QVERIFY(m_alice->waitTiles(
        [](const QJsonArray &tiles) { return showsColour(tiles, kBob, kBlue); }));

    from = m_bob->mark();
    QVERIFY(m_alice->command(QLatin1String(callpeer::cmd::kCameraOn)));
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kHideAvatar);
                     },
                     from)
                 .isEmpty());
    QVERIFY(waitPicturesAgain(*m_bob, kAlice, kRed));
}

void tst_PeerPictureAndSound::mutedMicrophoneFallsSilent()
{
    QVERIFY(m_bob->waitAudio([](const QJsonArray &s) { return hears(s, kAlice, 440); }));
    const int arrivalsBefore = int(m_driver->relay().arrivals().size());
    QVERIFY(m_alice->command(QLatin1String(callpeer::cmd::kMuteAudio)));
    // The relay has alice's pause before anything is measured.
    const int pausedAt = m_bob->mark();
    QVERIFY(waitUntil(
        [&] {
            const auto arrivals = m_driver->relay().arrivals();
            for (size_t i = size_t(arrivalsBefore); i < arrivals.size(); ++i)
                if (arrivals[i].userId == "alice"
                    && arrivals[i].channel == kalo::hubwire::kControlChannel
                    && arrivals[i].id == kalo::hubwire::StreamState)
                    return true;
            return false;
        },
        scaledMs(10000)));
    // From the pause on, bob's hub gets no more of alice's sound while her pictures keep coming.
    double lastSound = -1;
    QVERIFY2(waitSoundStops(*m_bob, kAlice, pausedAt, &lastSound),
        qPrintable(QStringLiteral("alice's sound still arriving: %1 frames").arg(lastSound)));
    // Bob's speaker has played the last of it and plays nothing more while pictures go on.
    QVERIFY(m_bob->waitAudio([](const QJsonArray &) { return true; }));
    const double heardAfter = frames(PeerProcess::audioOf(m_bob->lastAudio(), kAlice));
    const double seenAfter = frames(PeerProcess::tileOf(m_bob->lastTiles(), kAlice));
    QVERIFY(m_bob->waitTiles([seenAfter](const QJsonArray &tiles) {
        return frames(PeerProcess::tileOf(tiles, kAlice)) >= seenAfter + 10;
    }));
    QVERIFY(m_bob->waitAudio([](const QJsonArray &) { return true; }));
    QCOMPARE(frames(PeerProcess::audioOf(m_bob->lastAudio(), kAlice)), heardAfter);

    QVERIFY(m_alice->command(QLatin1String(callpeer::cmd::kUnmuteAudio)));
    QVERIFY(m_bob->waitAudio([heardAfter](const QJsonArray &s) {
        return frames(PeerProcess::audioOf(s, kAlice)) > heardAfter + 20 && hears(s, kAlice, 440);
    }));
}

QTEST_GUILESS_MAIN(tst_PeerPictureAndSound)
#include "tst_PeerPictureAndSound.moc"
