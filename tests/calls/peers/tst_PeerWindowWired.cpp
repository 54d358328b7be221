// The call window wired to a real call: alice's peer runs the real call window and places a
// one-to-one call to bob, a plain peer, through the test relay. Clicks on her control bar reach
// her call client, and bob sees and hears what they do; bob's screen share switches her window to
// the shared-screen layout with his screen in the large view.

#include "PeerChecks.h"
#include "PeerDriver.h"
#include "PeerEvents.h"
#include "platform/kalo/KaloHubWire.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace peerchecks;
using namespace peerevents;
using tovratest::scaledMs;
using tovratest::waitUntil;

namespace {

const QString kWindow; // the item path of the window itself

// The share of a picture's pixels near colour.
double shareOf(const QImage &picture, const QColor &colour)
{
    if (picture.isNull())
        return 0;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            near += nearColour(QColor(image.pixel(x, y)).name(), colour) ? 1 : 0;
    return double(near) / (double(image.width()) * image.height());
}

} // namespace

class tst_PeerWindowWired : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void muteSilencesAliceAtBob();
    void cameraOffShowsNoVideoAtBob();
    void holdShownOnBothSides();
    void remoteShareSwitchesTheLayout();
    // Last: it ends the call.
    void hangUpLeavesTheCall();

private:
    // Waits until alice's stream state change reached the relay after index from.
    bool aliceStreamStateSince(size_t from);

    std::unique_ptr<PeerDriver> m_driver;
    PeerProcess *m_alice = nullptr;
    PeerProcess *m_bob = nullptr;
};

void tst_PeerWindowWired::initTestCase()
{
    m_driver = std::make_unique<PeerDriver>();
    QVERIFY2(m_driver->isValid(), qPrintable(m_driver->error()));
    PeerPairOptions options;
    options.aliceWindow = true;
    options.aliceStart = { { "other", kBob } };
    options.bobDevices = QStringLiteral("screen:640x480 green");
    PeerPair pair;
    QVERIFY(m_driver->startPair(&pair, options));
    m_alice = pair.alice;
    m_bob = pair.bob;
    // Her one-to-one call connected at bob's tile: the badge went, the bar can hold.
    QVERIFY(m_alice->waitProperty(kWindow, QStringLiteral("connected"), true));
    QVERIFY(m_alice->waitProperty(kWindow, QStringLiteral("numParticipantsJoined"), 2));
    QVERIFY(m_alice->waitProperty(QStringLiteral("otherCallUserBadge"), "visible", false));
    QCOMPARE(m_alice->property(QStringLiteral("holdCallButton"), QStringLiteral("enabled")),
        QJsonValue(true));
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("videoState")), QJsonValue("on"));
    // Her tile of bob shows his camera, not his avatar.
    QVERIFY2(m_alice->waitTiles([](const QJsonArray &tiles) {
        return showsColour(tiles, kBob, kBlue)
            && !PeerProcess::tileOf(tiles, kBob)
                    .value(QLatin1String(callpeer::tile::kShowAvatar))
                    .toBool();
    }),
        QJsonDocument(m_alice->lastTiles()).toJson(QJsonDocument::Compact).constData());
}

void tst_PeerWindowWired::cleanupTestCase()
{
    m_driver.reset();
}

void tst_PeerWindowWired::cleanup()
{
    if (QTest::currentTestFailed() && m_driver)
        m_driver->dumpLogs();
}

bool tst_PeerWindowWired::aliceStreamStateSince(size_t from)
{
    return waitUntil(
        [&] {
            const auto arrivals = m_driver->relay().arrivals();
            for (size_t i = from; i < arrivals.size(); ++i)
                if (arrivals[i].userId == "alice"
                    && arrivals[i].channel == kalo::hubwire::kControlChannel
                    && arrivals[i].id == kalo::hubwire::StreamState)
                    return true;
            return false;
        },
        scaledMs(10000));
}

void tst_PeerWindowWired::muteSilencesAliceAtBob()
{
    QVERIFY(m_bob->waitAudio([](const QJsonArray &s) { return hears(s, kAlice, 440); }));
    const size_t arrivalsBefore = m_driver->relay().arrivals().size();
    QVERIFY(m_alice->click(QStringLiteral("muteButton")));
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("muteState")), QJsonValue("on"));
    QCOMPARE(m_alice->property(QStringLiteral("muteButton"), QStringLiteral("isActive")),
        QJsonValue(true));
    // Her client paused the microphone: the relay has it, and bob gets no more of her sound while
    // her pictures go on.
    QVERIFY(aliceStreamStateSince(arrivalsBefore));
    double lastSound = -1;
    QVERIFY2(waitSoundStops(*m_bob, kAlice, m_bob->mark(), &lastSound),
        qPrintable(QStringLiteral("alice's sound still arriving: %1 frames").arg(lastSound)));
    QVERIFY(m_bob->waitAudio([](const QJsonArray &) { return true; }));
    const double heard = frames(PeerProcess::audioOf(m_bob->lastAudio(), kAlice));

    QVERIFY(m_alice->click(QStringLiteral("muteButton")));
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("muteState")), QJsonValue("off"));
    QVERIFY(m_bob->waitAudio([heard](const QJsonArray &s) {
        return frames(PeerProcess::audioOf(s, kAlice)) > heard + 20 && hears(s, kAlice, 440);
    }));
}

void tst_PeerWindowWired::cameraOffShowsNoVideoAtBob()
{
    int b = m_bob->mark();
    QVERIFY(m_alice->click(QStringLiteral("videoButton")));
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("videoState")), QJsonValue("off"));
    // Her own preview shows her avatar, bob's tile of her no video.
    QCOMPARE(m_alice->property(QStringLiteral("preview"), QStringLiteral("avatarViewMode")),
        QJsonValue(true));
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kShowAvatar);
                     },
                     b)
                 .isEmpty());
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) {
        return PeerProcess::tileOf(tiles, kAlice)
            .value(QLatin1String(callpeer::tile::kShowAvatar))
            .toBool();
    }));

    b = m_bob->mark();
    QVERIFY(m_alice->click(QStringLiteral("videoButton")));
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("videoState")), QJsonValue("on"));
    QCOMPARE(m_alice->property(QStringLiteral("preview"), QStringLiteral("avatarViewMode")),
        QJsonValue(false));
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kHideAvatar);
                     },
                     b)
                 .isEmpty());
    QVERIFY(waitPicturesAgain(*m_bob, kAlice, kRed));
}

void tst_PeerWindowWired::holdShownOnBothSides()
{
    int b = m_bob->mark();
    QVERIFY(m_alice->click(QStringLiteral("holdCallButton")));
    // Alice's window covers the call and takes the camera, microphone and share buttons away.
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("onHoldState")), QJsonValue("on"));
    QVERIFY(m_alice->waitProperty(QStringLiteral("onHoldScreen"), "visible", true));
    for (const char *button : { "videoButton", "muteButton", "shareButton" })
        QCOMPARE(
            m_alice->property(QLatin1String(button), QStringLiteral("enabled")), QJsonValue(false));
    // Bob sees her on hold.
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kOnHold)
                             && e.value(QStringLiteral("value")) == QJsonValue(true);
                     },
                     b)
                 .isEmpty());
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) {
        return PeerProcess::tileOf(tiles, kAlice)
            .value(QLatin1String(callpeer::tile::kOnHold))
            .toBool();
    }));

    b = m_bob->mark();
    QVERIFY(m_alice->click(QStringLiteral("holdCallButton")));
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("onHoldState")), QJsonValue("off"));
    QVERIFY(m_alice->waitProperty(QStringLiteral("onHoldScreen"), "visible", false));
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kOnHold)
                             && e.value(QStringLiteral("value")) == QJsonValue(false);
                     },
                     b)
                 .isEmpty());
    // The bar turned her camera off on resuming; her client gives back the camera she had, and
    // the window shows it again.
    QVERIFY(m_alice->waitProperty(kWindow, QStringLiteral("videoState"), "on"));
    QVERIFY(m_alice->waitProperty(kWindow, QStringLiteral("muteState"), "off"));
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) {
        const QJsonObject tile = PeerProcess::tileOf(tiles, kAlice);
        return !tile.value(QLatin1String(callpeer::tile::kOnHold)).toBool()
            && !tile.value(QLatin1String(callpeer::tile::kShowAvatar)).toBool()
            && showsColour(tiles, kAlice, kRed);
    }));
}

void tst_PeerWindowWired::remoteShareSwitchesTheLayout()
{
    const double height = m_alice->property(kWindow, QStringLiteral("height")).toDouble();
    QVERIFY(height > 0);
    const QJsonValue gridTop = m_alice->property(QStringLiteral("callsRect"), QStringLiteral("y"));
    QCOMPARE(m_alice->property(QStringLiteral("sharedScreenRect"), QStringLiteral("visible")),
        QJsonValue(false));

    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kShare), { { "screen", 1 } }));
    QVERIFY(m_alice->waitProperty(kWindow, QStringLiteral("remoteSharingScreen"), true));
    // The large view over a strip of tiles along the bottom.
    QVERIFY(m_alice->waitProperty(QStringLiteral("sharedScreenRect"), "visible", true));
    QCOMPARE(m_alice->property(QStringLiteral("callsRect"), QStringLiteral("y")).toDouble(),
        height - 110);
    QCOMPARE(
        m_alice->property(QStringLiteral("callsRect"), QStringLiteral("height")).toDouble(), 80.0);
    QCOMPARE(m_alice->property(kWindow, QStringLiteral("videoSize")).toDouble(), 80.0);
    // Bob's screen, at its own size, reaches the large view.
    QVERIFY(m_alice->waitTiles([](const QJsonArray &tiles) {
        const QJsonObject large = largeViewOf(tiles);
        return frames(large) > 0
            && nearColour(large.value(QLatin1String(callpeer::tile::kColour)).toString(), kGreen)
            && large.value(QLatin1String(callpeer::tile::kWidth)).toInt() == 640
            && large.value(QLatin1String(callpeer::tile::kHeight)).toInt() == 480;
    }));
    // And the window shows it: the large view's part of the picture is his green screen.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shared.png"));
    QVERIFY(m_alice->command(
        QLatin1String(callpeer::cmd::kShot), { { "file", file }, { "item", "sharedScreen" } }));
    const QImage shared(file);
    QVERIFY(shared.width() > 320 && shared.height() > 200);
    const double green = shareOf(shared, kGreen);
    QVERIFY2(green > 0.5, qPrintable(QStringLiteral("green share %1").arg(green)));

    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kStopShare)));
    QVERIFY(m_alice->waitProperty(kWindow, QStringLiteral("remoteSharingScreen"), false));
    QVERIFY(m_alice->waitProperty(QStringLiteral("sharedScreenRect"), "visible", false));
    QCOMPARE(m_alice->property(QStringLiteral("callsRect"), QStringLiteral("y")), gridTop);
    QVERIFY(m_alice->property(kWindow, QStringLiteral("videoSize")).toDouble() > 80);
}

void tst_PeerWindowWired::hangUpLeavesTheCall()
{
    const int a = m_alice->mark(), b = m_bob->mark();
    QVERIFY(m_alice->click(QStringLiteral("endButton")));
    // Her window closes and her call ends; for bob the call she placed ends with her.
    QVERIFY(m_alice->waitProperty(kWindow, QStringLiteral("visible"), false));
    QVERIFY(!m_alice
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return eventName(e) == QLatin1String(callpeer::ev::kFinished);
                     },
                     a)
                 .isEmpty());
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kRemoved);
                     },
                     b)
                 .isEmpty());
    QCOMPARE(m_bob->waitNotice(QStringLiteral("callConnectionEnded"), b),
        (QJsonArray { false, QString() }));
}

QTEST_GUILESS_MAIN(tst_PeerWindowWired)
#include "tst_PeerWindowWired.moc"
