// What the per-stream encryption keeps out, with two call clients through the test relay: video
// frames altered on the relay are dropped and counted at bob, who never shows a damaged picture;
// a third client with another call key joins the same event and sees, hears and shows nothing of
// the others, nor they of it.

#include "PeerChecks.h"
#include "PeerDriver.h"
#include "PeerEvents.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QJsonDocument>
#include <QtTest>

using namespace peerchecks;
using namespace peerevents;
using tovratest::scaledMs;

namespace {

const QString kMallory = QStringLiteral("mallory");

// The last "streams" report so far; empty before the first.
QJsonObject latestStreams(const PeerProcess &peer)
{
    for (auto it = peer.events().rbegin(); it != peer.events().rend(); ++it)
        if (eventName(*it) == QLatin1String(callpeer::ev::kStreamsReport))
            return *it;
    return {};
}

// The same, for a failure's message.
QByteArray lastStreams(const PeerProcess &peer)
{
    return QJsonDocument(latestStreams(peer)).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_PeerTamperAndForeignKey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tamperedFramesAreDroppedUnseen();
    void anotherCallKeySeesNothing();

private:
    std::unique_ptr<PeerDriver> m_driver;
    PeerProcess *m_alice = nullptr;
    PeerProcess *m_bob = nullptr;
};

void tst_PeerTamperAndForeignKey::initTestCase()
{
    m_driver = std::make_unique<PeerDriver>();
    QVERIFY2(m_driver->isValid(), qPrintable(m_driver->error()));
    PeerPair pair;
    QVERIFY(m_driver->startPair(&pair));
    m_alice = pair.alice;
    m_bob = pair.bob;
}

void tst_PeerTamperAndForeignKey::cleanupTestCase()
{
    m_driver.reset();
}

void tst_PeerTamperAndForeignKey::tamperedFramesAreDroppedUnseen()
{
    // Only alice's pictures on their way: bob's camera off, so that every altered frame is hers.
    int a = m_alice->mark();
    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kCameraOff)));
    QVERIFY(!m_alice
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kBob, callpeer::change::kShowAvatar);
                     },
                     a)
                 .isEmpty());
    const QJsonObject before = waitStreams(*m_bob, [](const QJsonObject &r) {
        return count(subscriptionOf(r, "video", kAlice), callpeer::stream::kDecoded) > 0;
    });
    QVERIFY(!before.isEmpty());
    const QJsonObject video = subscriptionOf(before, "video", kAlice);
    QCOMPARE(count(video, callpeer::stream::kRejected), 0.0);
    const double decoded = count(video, callpeer::stream::kDecoded);

    constexpr int kTampered = 10;
    m_driver->relay().setFault(RelayCore::Fault::Tamper, kTampered, 1);
    // Every altered frame is refused before it is decoded; pictures go on after them, and every
    // one bob shows of alice meanwhile is hers, whole.
    int reports = 0;
    QStringList wrong;
    const bool passed = m_bob->waitTiles([&](const QJsonArray &tiles) {
        ++reports;
        if (!showsColour(tiles, kAlice, kRed))
            wrong << PeerProcess::tileOf(tiles, kAlice)
                         .value(QLatin1String(callpeer::tile::kColour))
                         .toString();
        const QJsonObject s = subscriptionOf(latestStreams(*m_bob), "video", kAlice);
        return count(s, callpeer::stream::kRejected) >= kTampered
            && count(s, callpeer::stream::kDecoded) > decoded + 10;
    });
    QVERIFY2(passed, lastStreams(*m_bob).constData());
    QCOMPARE(
        count(subscriptionOf(latestStreams(*m_bob), "video", kAlice), callpeer::stream::kRejected),
        double(kTampered));
    QCOMPARE(m_driver->relay().counters().faultedFrames, kTampered);
    QVERIFY(reports > 1);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));

    a = m_alice->mark();
    QVERIFY(m_bob->command(QLatin1String(callpeer::cmd::kCameraOn)));
    QVERIFY(!m_alice
                 ->waitEvent(
                     [](const QJsonObject &e) {
                         return isTileChange(e, kBob, callpeer::change::kHideAvatar);
                     },
                     a)
                 .isEmpty());
}

void tst_PeerTamperAndForeignKey::anotherCallKeySeesNothing()
{
    PeerProcess *mallory = m_driver->launch(kMallory, QStringLiteral("#00ff00"), 660);
    QVERIFY(mallory);
    const int a = m_alice->mark(), b = m_bob->mark();
    QByteArray otherKey = m_driver->callKey();
    otherKey[0] = char(otherKey[0] ^ 0x5a);
    QVERIFY(mallory->command(
        QLatin1String(callpeer::cmd::kStart), m_driver->startFields(kMallory, true, otherKey)));
    QVERIFY(mallory->command(QLatin1String(callpeer::cmd::kWatch), { { "ms", 150 } }));

    // The relay forwards both ways, so each side has its subscriptions and refuses every frame.
    const auto refusesAll = [](const QString &from) {
        return [from](const QJsonObject &r) {
            const QJsonObject video = subscriptionOf(r, "video", from);
            return count(video, callpeer::stream::kRejected) > 20
                && count(video, callpeer::stream::kDecoded) == 0;
        };
    };
    QVERIFY(!waitStreams(*mallory, refusesAll(kAlice)).isEmpty());
    QVERIFY(!waitStreams(*mallory, refusesAll(kBob)).isEmpty());
    QVERIFY(!waitStreams(*m_bob, refusesAll(kMallory), b).isEmpty());
    QVERIFY(!waitStreams(*m_alice, refusesAll(kMallory), a).isEmpty());

    // Names do not decode either: no tile on either side, no sound heard.
    QVERIFY(mallory->waitTiles([](const QJsonArray &tiles) {
        return PeerProcess::tileOf(tiles, kAlice).isEmpty()
            && PeerProcess::tileOf(tiles, kBob).isEmpty()
            && showsColour(tiles, QStringLiteral(":preview"), QColor(0, 255, 0));
    }));
    QVERIFY(mallory->waitAudio([](const QJsonArray &streams) {
        for (const QJsonValue &v : streams)
            if (v.toObject().value(QLatin1String(callpeer::audio::kTone)).toInt() != 0)
                return false;
        return true;
    }));
    for (PeerProcess *peer : { m_alice, m_bob }) {
        QVERIFY(countEvents(*peer, [](const QJsonObject &e) {
            return isTileChange(e, kMallory, callpeer::change::kCreated);
        }) == 0);
        QVERIFY(PeerProcess::tileOf(peer->lastTiles(), kMallory).isEmpty());
    }
    // Alice and bob go on seeing each other.
    QVERIFY(m_bob->waitTiles([](const QJsonArray &t) { return showsColour(t, kAlice, kRed); }));
    QVERIFY(m_alice->waitTiles([](const QJsonArray &t) { return showsColour(t, kBob, kBlue); }));
}

QTEST_GUILESS_MAIN(tst_PeerTamperAndForeignKey)
#include "tst_PeerTamperAndForeignKey.moc"
