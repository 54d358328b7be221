// Hold between two call clients, each its own program, through the test relay: alice's hold puts
// her tile on hold at bob's and stops her camera there; resuming takes the tile off hold and
// gives back the microphone and camera states alice had before, whatever they were.

#include "PeerChecks.h"
#include "PeerDriver.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QtTest>

using namespace peerchecks;
using tovratest::scaledMs;

namespace {

// Matches events about alice's tile only. Leaving value out accepts the change whatever it
// carries, while passing false demands a false: isTileChange(e, kOnHold, false) matches the end of
// a hold but not its start.
bool isTileChange(
    const QJsonObject &e, const char *change, const QJsonValue &value = QJsonValue::Undefined)
{
    return e.value(QStringLiteral("event")).toString() == QLatin1String(callpeer::ev::kTile)
        && e.value(QStringLiteral("user")).toString() == kAlice
        && e.value(QStringLiteral("change")).toString() == QLatin1String(change)
        && (value.isUndefined() || e.value(QStringLiteral("value")) == value);
}

// Reads the state from a tiles report, not from an event; a tile without the field counts as not
// on hold.
bool tileOnHold(const QJsonArray &tiles)
{
    return PeerProcess::tileOf(tiles, kAlice)
        .value(QLatin1String(callpeer::tile::kOnHold))
        .toBool();
}

} // namespace

// One pair of clients serves all the rows, so each row starts in whatever state the one before
// left and must set the microphone and camera itself.
class tst_PeerHold : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void holdAndResume_data();
    void holdAndResume();

private:
    std::unique_ptr<PeerDriver> m_driver;
    PeerProcess *m_alice = nullptr;
    PeerProcess *m_bob = nullptr;
};

void tst_PeerHold::initTestCase()
{
    m_driver = std::make_unique<PeerDriver>();
    QVERIFY2(m_driver->isValid(), qPrintable(m_driver->error()));
    PeerPair pair;
    QVERIFY(m_driver->startPair(&pair));
    m_alice = pair.alice;
    m_bob = pair.bob;
    // Alice's 440 tone must have reached bob before the first row, so a later silence cannot be
    // mere slow start-up.
    QVERIFY(m_bob->waitAudio([](const QJsonArray &s) { return hears(s, kAlice, 440); }));
}

void tst_PeerHold::cleanupTestCase()
{
    // Released here and not in cleanup(), which runs between rows that still need the same
    // clients.
    m_driver.reset();
}

void tst_PeerHold::cleanup()
{
    if (QTest::currentTestFailed() && m_driver)
        m_driver->dumpLogs();
}

void tst_PeerHold::holdAndResume_data()
{
    QTest::addColumn<bool>("microphoneMuted");
    QTest::addColumn<bool>("cameraOff");
    QTest::newRow("speaking, camera on") << false << false;
    QTest::newRow("muted, camera off") << true << true;
    // The two flags differ only in this row: a resume that mixed them up, or gave both the same
    // value, would pass the first two rows and fail here. It also follows a muted row, so the
    // unmute command has real work to do.
    QTest::newRow("speaking, camera off") << false << true;
}

void tst_PeerHold::holdAndResume()
{
    QFETCH(bool, microphoneMuted);
    QFETCH(bool, cameraOff);
    namespace cmd = callpeer::cmd;
    QVERIFY(m_alice->command(QLatin1String(microphoneMuted ? cmd::kMuteAudio : cmd::kUnmuteAudio)));
    QVERIFY(m_alice->command(QLatin1String(cameraOff ? cmd::kCameraOff : cmd::kCameraOn)));
    // Bob sees the camera as alice set it before the hold begins.
    QVERIFY(m_bob->waitTiles([cameraOff](const QJsonArray &tiles) {
        return PeerProcess::tileOf(tiles, kAlice)
                   .value(QLatin1String(callpeer::tile::kShowAvatar))
                   .toBool()
            == cameraOff;
    }));

    // Marked before the command, so an on-hold event left by an earlier row cannot satisfy the
    // wait.
    int bobFrom = m_bob->mark();
    QVERIFY(m_alice->command(QLatin1String(cmd::kHold)));
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, callpeer::change::kOnHold, true);
                     },
                     bobFrom)
                 .isEmpty());
    QVERIFY(m_bob->waitTiles(&tileOnHold));
    // With the camera already off, the avatar was showing before the hold, so there is no change
    // to wait for.
    if (!cameraOff) {
        // The hold stops alice's camera too.
        QVERIFY(!m_bob
                     ->waitEvent(
                         [](const QJsonObject &e) {
                             return isTileChange(e, callpeer::change::kShowAvatar);
                         },
                         bobFrom)
                     .isEmpty());
    }

    const int aliceFrom = m_alice->mark();
    // A new mark keeps out avatar changes from the row's own setup, such as the hide that follows
    // turning the camera on.
    bobFrom = m_bob->mark();
    QVERIFY(m_alice->command(QLatin1String(cmd::kResume)));
    // The notice's arguments are compared as a whole: the third row expects [false] here and
    // [true] for the camera.
    QCOMPARE(m_alice->waitNotice(QStringLiteral("updateAudioMuteState"), aliceFrom),
        QJsonArray { microphoneMuted });
    QCOMPARE(m_alice->waitNotice(QStringLiteral("updateCameraMuteState"), aliceFrom),
        QJsonArray { cameraOff });
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, callpeer::change::kOnHold, false);
                     },
                     bobFrom)
                 .isEmpty());
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) { return !tileOnHold(tiles); }));
    if (!microphoneMuted) {
        // Heard again: newer sound than before the resume.
        QVERIFY(m_bob->waitAudio([](const QJsonArray &) { return true; }));
        // The count to beat, taken from a report that came after the resume. With 300 frames
        // heard, the next wait needs at least 321, with the 440 tone in the same report.
        const double heard = frames(PeerProcess::audioOf(m_bob->lastAudio(), kAlice));
        QVERIFY(m_bob->waitAudio([heard](const QJsonArray &s) {
            return frames(PeerProcess::audioOf(s, kAlice)) > heard + 20 && hears(s, kAlice, 440);
        }));
    }
    if (!cameraOff) {
        QVERIFY(!m_bob
                     ->waitEvent(
                         [](const QJsonObject &e) {
                             return isTileChange(e, callpeer::change::kHideAvatar);
                         },
                         bobFrom)
                     .isEmpty());
        // A hidden avatar alone does not prove that pictures flow; the red does.
        QVERIFY(m_bob->waitTiles(
            [](const QJsonArray &tiles) { return showsColour(tiles, kAlice, QColor(255, 0, 0)); }));
    }
}

// No GUI application is needed here, as the clients run as programs of their own.
QTEST_GUILESS_MAIN(tst_PeerHold)
#include "tst_PeerHold.moc"
