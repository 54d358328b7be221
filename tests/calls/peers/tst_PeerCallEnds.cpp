// How a call client hears of the other's end, with two call clients through the test relay: an
// end of the call for everyone (END_CALL) reaches bob's call control as (false, ""); alice's
// program killed without a word leaves bob's call running: the relay reports her gone, her tile
// and streams go, and his call control is told she left, not that the call ended.

#include "PeerChecks.h"
#include "PeerDriver.h"
#include "PeerEvents.h"
#include "proto/protocol.pb.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QtTest>

using namespace peerchecks;
using namespace peerevents;
using tovratest::scaledMs;
using tovratest::waitUntil;

class tst_PeerCallEnds : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endCallReachesTheOther();
    void killedPeerLeavesTheOtherInTheCall();

private:
    std::unique_ptr<PeerDriver> m_driver;
    PeerProcess *m_alice = nullptr;
    PeerProcess *m_bob = nullptr;
};

void tst_PeerCallEnds::init()
{
    m_driver = std::make_unique<PeerDriver>();
    QVERIFY2(m_driver->isValid(), qPrintable(m_driver->error()));
    PeerPair pair;
    QVERIFY(m_driver->startPair(&pair));
    m_alice = pair.alice;
    m_bob = pair.bob;
}

void tst_PeerCallEnds::cleanup()
{
    m_driver.reset();
}

void tst_PeerCallEnds::endCallReachesTheOther()
{
    const int a = m_alice->mark(), b = m_bob->mark();
    QVERIFY(m_alice->command(QLatin1String(callpeer::cmd::kStop), { { "end", true } }));
    const QJsonArray told = m_bob->waitNotice(QStringLiteral("callConnectionEnded"), b);
    QCOMPARE(told, (QJsonArray { false, QString() }));
    // Alice's own session ends.
    QVERIFY(!m_alice
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return eventName(e) == QLatin1String(callpeer::ev::kFinished);
                     },
                     a)
                 .isEmpty());
    // Bob's screen-share indicators are switched off with the call.
    QVERIFY(
        countEvents(
            *m_bob,
            [](const QJsonObject &e) { return isRoot(e, "setRemoteScreenShareState", false); }, b)
        > 0);
    // The relay had END_CALL from alice once; bob did not send one back.
    int fromAlice = 0, fromBob = 0;
    for (const RelayCore::Arrival &arrival : m_driver->relay().arrivals()) {
        if (arrival.channel == 0 && arrival.id == Proto::END_CALL) {
            fromAlice += arrival.userId == "alice" ? 1 : 0;
            fromBob += arrival.userId == "bob" ? 1 : 0;
        }
    }
    QCOMPARE(fromAlice, 1);
    QCOMPARE(fromBob, 0);
}

void tst_PeerCallEnds::killedPeerLeavesTheOtherInTheCall()
{
    const int b = m_bob->mark();
    m_driver->kill(m_alice);
    QVERIFY(!m_bob->waitEvent([](const QJsonObject &e) { return isNotice(e, "callUserLeft"); }, b)
                 .isEmpty());
    QVERIFY(!m_bob
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kAlice, callpeer::change::kRemoved);
                     },
                     b)
                 .isEmpty());
    // Her streams are gone from his side; his own call runs on.
    QVERIFY(m_bob->waitAudio(
        [](const QJsonArray &s) { return PeerProcess::audioOf(s, kAlice).isEmpty(); }));
    QVERIFY(m_bob->waitTiles([](const QJsonArray &tiles) {
        return PeerProcess::tileOf(tiles, kAlice).isEmpty()
            && showsColour(tiles, QStringLiteral(":preview"), kBlue);
    }));
    QCOMPARE(
        countEvents(
            *m_bob, [](const QJsonObject &e) { return isNotice(e, "callConnectionEnded"); }, b),
        0);
    QCOMPARE(countEvents(
                 *m_bob,
                 [](const QJsonObject &e) {
                     return eventName(e) == QLatin1String(callpeer::ev::kFinished);
                 },
                 b),
        0);
}

QTEST_GUILESS_MAIN(tst_PeerCallEnds)
#include "tst_PeerCallEnds.moc"
