// The transport's liveness: the bounds' arithmetic on its own, and links to the test relay that
// answers probes, hangs (freezes) without closing anything and runs on again.

#include "KaloPortTest.h"
#include "platform/kalo/Kalo.h"
#include "platform/kalo/KaloLiveness.h"
#include "support/TimeScale.h"
#include "support/relay/TestRelay.h"

#include <QElapsedTimer>
#include <QtTest/QtTest>

#include <memory>

using namespace kalo;
using std::chrono::milliseconds;
using tovratest::scaledMs;

namespace {

Event nextEvent(KaloNetQueue *queue, int timeoutMs)
{
    return Event(KaloNetQueueGetEvent(queue, timeoutMs));
}

// The links' bounds in this test, given to the layer through its test setting before any link.
const LivenessBounds &linkBounds()
{
    static const LivenessBounds bounds { milliseconds(scaledMs(100)), milliseconds(scaledMs(400)),
        milliseconds(scaledMs(1500)) };
    return bounds;
}

} // namespace

class tst_KaloLiveness : public KaloPortTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void parsesBounds_data();
    void parsesBounds();
    // The steps of a link that hears nothing, hears again, and at last hears nothing for good.
    void steps();
    // A relay that answers the probes keeps a link up that carries nothing else.
    void answeredLinkStaysUp();
    // A relay that hangs: the link turns silent, then ends; after the thaw a new link works.
    void frozenRelayEndsLink();
    // A relay that hangs for less than the end bound: silent, then alive again, and it stays up.
    void shortStallIsForgiven();

private:
    KaloConnection *connectToRelay();
    // The next event of kind on the queue within timeoutMs, failing on any event of other kinds.
    bool expectEvent(int kind, int timeoutMs, KaloConnection *connection);

    std::unique_ptr<TestRelay> m_relay;
};

void tst_KaloLiveness::initTestCase()
{
#ifndef TOVRA_TEST_CONTROL
    QSKIP("only a test build takes the links' bounds from the environment");
#endif
    const LivenessBounds &b = linkBounds();
    qputenv("TOVRA_KALO_LIVENESS",
        QByteArray::number(qint64(b.probeAfter.count())) + ','
            + QByteArray::number(qint64(b.silentAfter.count())) + ','
            + QByteArray::number(qint64(b.endAfter.count())));
    QCOMPARE(livenessBounds().endAfter, b.endAfter);
    trustCertificate(makeTestCertificate());
}

void tst_KaloLiveness::cleanupTestCase()
{
    // The network thread ends its links and goes, as at the end of a call.
    KaloShutdown();
    KaloSetTrustedCertificates(nullptr, 0);
}

void tst_KaloLiveness::init()
{
    m_relay = std::make_unique<TestRelay>(m_certificate);
    QVERIFY(m_relay->start());
    openPort();
}

void tst_KaloLiveness::cleanup()
{
    closePort();
    m_relay.reset();
}

KaloConnection *tst_KaloLiveness::connectToRelay()
{
    KaloConnection *connection = nullptr;
    if (KaloPortConnect(m_port, "127.0.0.1", m_relay->port(), &connection) != KALO_OK)
        return nullptr;
    if (!expectEvent(KALO_NET_EVENT_ESTABLISHED, scaledMs(10000), connection)) {
        KaloConnectionRelease(connection);
        return nullptr;
    }
    return connection;
}

bool tst_KaloLiveness::expectEvent(int kind, int timeoutMs, KaloConnection *connection)
{
    const Event event = nextEvent(m_queue.get(), timeoutMs);
    if (!event) {
        qWarning("no event %d within %d ms", kind, timeoutMs);
        return false;
    }
    if (event->kind != kind || event->connection != connection) {
        qWarning("event %d came where %d was awaited", event->kind, kind);
        return false;
    }
    return true;
}

void tst_KaloLiveness::parsesBounds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("endMs");
    QTest::newRow("three rising bounds") << QByteArray("100,300,2000") << true << 2000;
    QTest::newRow("spaces around") << QByteArray(" 100 , 300 ,2000 ") << true << 2000;
    QTest::newRow("two bounds") << QByteArray("100,300") << false << 0;
    QTest::newRow("four bounds") << QByteArray("100,300,2000,5000") << false << 0;
    QTest::newRow("silent before the probe") << QByteArray("300,100,2000") << false << 0;
    QTest::newRow("end at the silent bound") << QByteArray("100,300,300") << false << 0;
    QTest::newRow("zero probe") << QByteArray("0,300,2000") << false << 0;
    QTest::newRow("negative") << QByteArray("-100,300,2000") << false << 0;
    QTest::newRow("not a number") << QByteArray("100,soon,2000") << false << 0;
    QTest::newRow("past a day") << QByteArray("100,300,86400001") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
}

void tst_KaloLiveness::parsesBounds()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, endMs);
    LivenessBounds bounds = kLivenessBounds;
    QCOMPARE(parseLivenessBounds(text, &bounds), valid);
    QCOMPARE(bounds.endAfter, valid ? milliseconds(endMs) : kLivenessBounds.endAfter);
}

void tst_KaloLiveness::steps()
{
    // The real network's bounds, on a clock of our own.
    QVERIFY(kLivenessBounds.valid());
    QVERIFY(kLivenessBounds.endAfter >= 5 * kLivenessBounds.silentAfter);
    const LivenessBounds b { milliseconds(100), milliseconds(300), milliseconds(2000) };
    const Liveness::Clock::time_point t0;
    Liveness live(b, t0);
    const auto at = [&](int ms) { return live.check(t0 + milliseconds(ms)); };
    const auto none = [](const Liveness::Steps &s) { return !s.probe && !s.silent && !s.end; };
    QCOMPARE(live.checkInterval(), milliseconds(10));

    QVERIFY(none(at(99)));
    QVERIFY(at(100).probe);
    QVERIFY(none(at(150)));
    QVERIFY(at(200).probe); // again while nothing comes
    Liveness::Steps s = at(300);
    QVERIFY(s.silent && s.probe && !s.end);
    QVERIFY(live.silent());
    QVERIFY(!at(350).silent); // told once
    // Heard again: alive, and the next probe waits a whole bound.
    QVERIFY(live.heard(t0 + milliseconds(360)));
    QVERIFY(!live.silent());
    QVERIFY(!live.heard(t0 + milliseconds(370)));
    QVERIFY(none(at(469)));
    QVERIFY(at(470).probe);
    // Nothing more comes: silent at 300 ms of quiet, and the end at 2000 ms, once.
    QVERIFY(at(670).silent);
    QVERIFY(!at(2369).end);
    s = at(2370);
    QVERIFY(s.end && !s.probe);
    QVERIFY(none(at(2400)));
    QVERIFY(none(at(5000)));
}

void tst_KaloLiveness::answeredLinkStaysUp()
{
    KaloConnection *connection = connectToRelay();
    QVERIFY(connection);
    // Past the end bound several times over, nothing but probes on the link.
    const int probes = int(3 * linkBounds().endAfter / linkBounds().probeAfter);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().answeredProbes >= probes, scaledMs(60000));
    QVERIFY(clock.elapsed() >= 3 * linkBounds().endAfter.count());
    // Neither given up nor (the relay answers at once) counted silent.
    for (Event event = nextEvent(m_queue.get(), 0); event; event = nextEvent(m_queue.get(), 0))
        QVERIFY2(event->kind != KALO_NET_EVENT_ENDED, "a link the relay answers ended");
    QCOMPARE(KaloConnectionGetState(connection), int(KALO_CONNECTION_ESTABLISHED));
    KaloConnectionRelease(connection);
}

void tst_KaloLiveness::frozenRelayEndsLink()
{
    KaloConnection *connection = connectToRelay();
    QVERIFY(connection);
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().answeredProbes >= 1, scaledMs(10000));
    QVERIFY(m_relay->freeze());
    QVERIFY(!m_relay->freeze());
    // Silent first, then given up. When each comes is the logic's (steps()): measured here, it
    // would depend on when a loaded machine runs the link's thread.
    QVERIFY(expectEvent(KALO_NET_EVENT_SILENT, scaledMs(20000), connection));
    QVERIFY(expectEvent(KALO_NET_EVENT_ENDED, scaledMs(20000), connection));
    QCOMPARE(KaloConnectionGetState(connection), int(KALO_CONNECTION_CLOSED));
    KaloConnectionRelease(connection);

    // Once the relay runs on, a new link is answered as before.
    const int answered = m_relay->counters().answeredProbes;
    QVERIFY(m_relay->thaw());
    QVERIFY(!m_relay->thaw());
    connection = connectToRelay();
    QVERIFY(connection);
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().answeredProbes > answered, scaledMs(10000));
    KaloConnectionRelease(connection);
}

void tst_KaloLiveness::shortStallIsForgiven()
{
    KaloConnection *connection = connectToRelay();
    QVERIFY(connection);
    QVERIFY(m_relay->freeze());
    QVERIFY(expectEvent(KALO_NET_EVENT_SILENT, scaledMs(20000), connection));
    QVERIFY(m_relay->thaw());
    QVERIFY(expectEvent(KALO_NET_EVENT_ALIVE, scaledMs(20000), connection));
    // Well past the end bound from the stall's start, answered all along.
    const int probes = m_relay->counters().answeredProbes
        + int(2 * linkBounds().endAfter / linkBounds().probeAfter);
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().answeredProbes >= probes, scaledMs(60000));
    for (Event event = nextEvent(m_queue.get(), 0); event; event = nextEvent(m_queue.get(), 0))
        QVERIFY2(event->kind != KALO_NET_EVENT_ENDED, "a link that came back ended");
    QCOMPARE(KaloConnectionGetState(connection), int(KALO_CONNECTION_ESTABLISHED));
    KaloConnectionRelease(connection);
}

QTEST_GUILESS_MAIN(tst_KaloLiveness)

#include "tst_KaloLiveness.moc"
