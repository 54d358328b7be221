// A call through the test relay in one process: participants join, publish, subscribe and decode
// each other's colour and tone through the core library's stream crypto; a participant with
// another call key decodes nothing; changed, misrouted and replayed frames are dropped and
// counted; stream events, the active speaker, leaving and the end of the call.

#include "KaloCallParticipant.h"
#include "support/TestCertificate.h"
#include "support/TimeScale.h"
#include "support/relay/TestRelay.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using tovratest::scaledMs;

namespace {

const char *const kEvent = "event-0001";
const char *const kDevices = "camera:red;camera:blue;camera:green;microphone:440;"
                             "microphone:880@0.8;microphone:660@0.05;speaker:null";

QByteArray newCallKey()
{
    CFDataRef key = tovraStreamCryptoGenKey(1);
    QByteArray out(
        reinterpret_cast<const char *>(CFDataGetBytePtr(key)), int(CFDataGetLength(key)));
    CFRelease(key);
    return out;
}

int channel(uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xff);
}

bool near(uint32_t pixel, int r, int g, int b)
{
    return std::abs(channel(pixel, 16) - r) < 48 && std::abs(channel(pixel, 8) - g) < 48
        && std::abs(channel(pixel, 0) - b) < 48;
}

bool contains(const std::vector<int> &events, int event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace

class tst_KaloCall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void bothDecodeEachOthersColourAndTone();
    void anotherCallKeyDecodesNothing();
    void faultsOnTheWayAreDroppedAndCounted_data();
    void faultsOnTheWayAreDroppedAndCounted();
    void cameraMutePausesAndResumes();
    void dropProbabilityGivesStalledThenClean();
    // A relay that hangs holds up every stream, a paused one too, until it runs on.
    void hungRelayStallsPausedStreams();
    void latencyHoldsReceivedFrames();
    void relayDelayHoldsThenReleases();
    void activeSpeakerFollowsTheLouder();
    void leavingAndEndingTheCall();
    void relayKeepsParticipantsInTheirEvent();
    void badHubAddressesAreRefused_data();
    void badHubAddressesAreRefused();
    void keylessCallDecodesNothing();
    void unencryptedStreamRoundTrip();
    void unsubscribingStopsDelivery();
    void unknownStreamsAndSubscriptions();
    void captureProperties_data();
    void captureProperties();
    void hubNeedsInitialize();

private:
    std::unique_ptr<CallParticipant> participant(const std::string &userId,
        const QByteArray &callKey, const std::string &camera, const std::string &microphone,
        const char *event = kEvent)
    {
        auto p = std::make_unique<CallParticipant>(userId, event, callKey, camera, microphone);
        if (!p->join("127.0.0.1", m_relay->port()))
            return nullptr;
        return p;
    }
    // Two participants seeing and hearing each other.
    void startPair()
    {
        m_alice = participant("alice", m_callKey, "red", "440");
        m_bob = participant("bob", m_callKey, "blue", "880@0.8");
        QVERIFY(m_alice && m_bob);
        QTRY_VERIFY_WITH_TIMEOUT(near(m_alice->from("bob", 1).centre, 0, 0, 255), scaledMs(15000));
        QTRY_VERIFY_WITH_TIMEOUT(near(m_bob->from("alice", 1).centre, 255, 0, 0), scaledMs(15000));
    }

    TestCertificate m_certificate;
    std::unique_ptr<TestRelay> m_relay;
    QByteArray m_callKey;
    std::unique_ptr<CallParticipant> m_alice, m_bob, m_carol;
};

void tst_KaloCall::initTestCase()
{
    m_certificate = makeTestCertificate();
    QVERIFY(m_certificate.isValid());
    const QByteArray pem = m_certificate.certificate.toPem();
    QCOMPARE(KaloSetTrustedCertificates(pem.constData(), size_t(pem.size())), KALO_OK);
    QCOMPARE(KaloAVSetDevices(kDevices), KALO_OK);
}

void tst_KaloCall::cleanupTestCase()
{
    KaloSetTrustedCertificates(nullptr, 0);
}

void tst_KaloCall::init()
{
    const KaloInitRecord record { 3, "5e81b06dc", 0, nullptr, 1, 0 };
    QCOMPARE(KaloInitialize(&record), KALO_OK);
    QCOMPARE(KaloHubInitialize(0, 0, 0), KALO_OK);
    m_relay = std::make_unique<TestRelay>(m_certificate);
    QVERIFY(m_relay->start());
    m_relay->admitEvent(kEvent);
    m_callKey = newCallKey();
    QCOMPARE(m_callKey.size(), 32);
}

void tst_KaloCall::cleanup()
{
    const double none = 0;
    const int32_t noLatency = 0;
    KaloNetSimulationSetProperty("dropProb", &none, sizeof none);
    KaloNetSimulationSetProperty("latency", &noLatency, sizeof noLatency);
    m_carol.reset();
    m_bob.reset();
    m_alice.reset();
    KaloShutdown();
    m_relay.reset();
}

void tst_KaloCall::bothDecodeEachOthersColourAndTone()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_alice->from("bob", 1).width, 360);
    QCOMPARE(m_alice->from("bob", 1).height, 360);
    QVERIFY(contains(m_alice->from("bob", 1).events, KALO_AV_EVENT_FIRST_FRAME));
    // The speaker tells of its last block only, and under load that can be an underrun's
    // silence: wait for a block that carries the peer's tone, and take its peak from the same
    // reading.
    KaloAVSpeakerStatistics fromBob {}, fromAlice {};
    const auto hears
        = [](const CallParticipant &p, const char *peer, int tone, KaloAVSpeakerStatistics *out) {
              *out = p.heard(peer);
              return std::abs(out->tone - tone) < 15;
          };
    QTRY_VERIFY_WITH_TIMEOUT(hears(*m_alice, "bob", 880, &fromBob), scaledMs(10000));
    QTRY_VERIFY_WITH_TIMEOUT(hears(*m_bob, "alice", 440, &fromAlice), scaledMs(10000));
    // Bob's microphone is the louder one. A block with part of an underrun in it reads quieter:
    // each side's loudest block over a second of readings is its level.
    double bobLevel = 0;
    double aliceLevel = 0;
    QElapsedTimer listening;
    listening.start();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (hears(*m_alice, "bob", 880, &fromBob))
                bobLevel = std::max(bobLevel, double(fromBob.level));
            if (hears(*m_bob, "alice", 440, &fromAlice))
                aliceLevel = std::max(aliceLevel, double(fromAlice.level));
            return listening.elapsed() >= 1000 && bobLevel > 0 && aliceLevel > 0;
        }(),
        scaledMs(10000));
    QVERIFY2(bobLevel > aliceLevel,
        qPrintable(QStringLiteral("%1 <= %2").arg(bobLevel).arg(aliceLevel)));

    // The relay saw only the encrypted name; the other side opens it with the call key.
    const auto seen = m_bob->userStatus();
    QCOMPARE(int(seen.size()), 1);
    QCOMPARE(seen[0].action(), Proto::UserStatus::JOIN);
    QCOMPARE(seen[0].userid(), std::string("alice"));
    QVERIFY(seen[0].encryptedusername().find("alice") == std::string::npos);
    QCOMPARE(m_bob->decodeContactData(QByteArray::fromStdString(seen[0].encryptedusername())),
        QByteArray("alice"));

    const auto s = m_alice->statistics("bob", 1);
    QVERIFY(s.decoded > 0);
    QCOMPARE(s.rejected, int64_t(0));
    QCOMPARE(s.replayed, int64_t(0));
}

void tst_KaloCall::anotherCallKeyDecodesNothing()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    m_carol = participant("carol", newCallKey(), "green", "660@0.05");
    QVERIFY(m_carol);
    // Carol receives both streams of both, and can read none of them; they cannot read hers.
    QTRY_VERIFY_WITH_TIMEOUT(m_carol->statistics("alice", 1).received > 20, scaledMs(15000));
    QTRY_VERIFY_WITH_TIMEOUT(m_carol->statistics("bob", 2).received > 50, scaledMs(15000));
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->statistics("carol", 1).received > 20, scaledMs(15000));
    for (const char *user : { "alice", "bob" }) {
        for (int kind : { 1, 2 }) {
            const auto s = m_carol->statistics(user, kind);
            QCOMPARE(s.decoded, int64_t(0));
            QCOMPARE(s.rejected, s.received - s.replayed);
            QCOMPARE(m_carol->from(user, kind).frames, int64_t(0));
        }
    }
    QCOMPARE(m_alice->statistics("carol", 1).decoded, int64_t(0));
    QCOMPARE(m_bob->statistics("carol", 2).decoded, int64_t(0));
    QCOMPARE(m_carol->heard("alice").frames, int64_t(0));
    // Alice and Bob still see each other.
    const int64_t before = m_alice->from("bob", 1).frames;
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->from("bob", 1).frames > before + 5, scaledMs(10000));
    QVERIFY(near(m_alice->from("bob", 1).centre, 0, 0, 255));
}

void tst_KaloCall::faultsOnTheWayAreDroppedAndCounted_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("frames"); // faulty frames
    QTest::addColumn<int>("rejected"); // at least; -1: either way
    QTest::addColumn<int>("replayed");
    QTest::newRow("tamper") << int(RelayCore::Fault::Tamper) << 3 << 3 << 0;
    // A frame labelled with another stream fails its check: the counter, or else the decryption.
    QTest::newRow("misroute") << int(RelayCore::Fault::Misroute) << 3 << -1 << -1;
    QTest::newRow("replay of the frame before") << int(RelayCore::Fault::Replay) << 3 << 0 << 3;
    QTest::newRow("replay of earlier frames")
        << int(RelayCore::Fault::ReplayEarlier) << 3 << 0 << 3;
    // Three pairs sent the wrong way round: fresh frames, none of them dropped.
    QTest::newRow("out of order") << int(RelayCore::Fault::Reorder) << 6 << 0 << 0;
}

void tst_KaloCall::faultsOnTheWayAreDroppedAndCounted()
{
    QFETCH(int, fault);
    QFETCH(int, frames);
    QFETCH(int, rejected);
    QFETCH(int, replayed);
    startPair();
    if (QTest::currentTestFailed())
        return;
    const auto dropped = [this] {
        const auto a = m_alice->statistics("bob", 1), b = m_bob->statistics("alice", 1);
        return std::make_pair(a.rejected + b.rejected, a.replayed + b.replayed);
    };
    const auto received = [this] {
        return m_alice->statistics("bob", 1).received + m_bob->statistics("alice", 1).received;
    };
    QCOMPARE(dropped(), std::make_pair(int64_t(0), int64_t(0)));
    m_relay->setFault(RelayCore::Fault(fault), frames, 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().faultedFrames == frames, scaledMs(10000));
    // Everything the faults sent has arrived once a few frames more have.
    const int64_t arrived = received();
    QTRY_VERIFY_WITH_TIMEOUT(received() > arrived + 5, scaledMs(10000));
    const int expected = std::max(rejected, 0) + std::max(replayed, 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        dropped().first + dropped().second >= std::max(expected, rejected < 0 ? 3 : 0),
        scaledMs(10000));
    QVERIFY(dropped().first >= rejected);
    QVERIFY(dropped().second >= replayed);
    if (rejected == 0)
        QCOMPARE(dropped().first, int64_t(0));
    if (replayed == 0)
        QCOMPARE(dropped().second, int64_t(0));
    // The picture comes back (a changed frame makes the decoder wait for the next keyframe),
    // in the right colour: nothing wrong reached the decoder.
    const auto decoded = [this] {
        return m_alice->statistics("bob", 1).decoded + m_bob->statistics("alice", 1).decoded;
    };
    const int64_t before = decoded();
    QTRY_VERIFY_WITH_TIMEOUT(decoded() > before + 10, scaledMs(15000));
    QVERIFY(near(m_alice->from("bob", 1).centre, 0, 0, 255));
    QVERIFY(near(m_bob->from("alice", 1).centre, 255, 0, 0));
}

void tst_KaloCall::cameraMutePausesAndResumes()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    m_alice->muteCamera(true);
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_bob->from("alice", 1).events, KALO_AV_EVENT_PAUSED), scaledMs(5000));
    // Over a second and a half of audio while the camera is off: a paused stream is no stall.
    const int64_t heard = m_bob->heard("alice").frames;
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->heard("alice").frames > heard + 75, scaledMs(10000));
    const int64_t frames = m_bob->from("alice", 1).frames;
    m_alice->muteCamera(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_bob->from("alice", 1).events, KALO_AV_EVENT_RESUMED), scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->from("alice", 1).frames > frames + 3, scaledMs(10000));
    const auto events = m_bob->from("alice", 1).events;
    QVERIFY(!contains(events, KALO_AV_EVENT_STALLED));
    const auto paused = std::find(events.begin(), events.end(), int(KALO_AV_EVENT_PAUSED));
    QVERIFY(std::find(paused, events.end(), int(KALO_AV_EVENT_RESUMED)) != events.end());
}

void tst_KaloCall::dropProbabilityGivesStalledThenClean()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!contains(m_alice->from("bob", 2).events, KALO_AV_EVENT_STALLED));
    const double half = 0.5, none = 0;
    QCOMPARE(KaloNetSimulationSetProperty("dropProb", &half, sizeof half), KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_alice->from("bob", 2).events, KALO_AV_EVENT_STALLED), scaledMs(5000));
    QVERIFY(m_alice->statistics("bob", 2).lost > 0);
    QVERIFY(!contains(m_alice->from("bob", 2).events, KALO_AV_EVENT_CLEAN));
    QCOMPARE(KaloNetSimulationSetProperty("dropProb", &none, sizeof none), KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_alice->from("bob", 2).events, KALO_AV_EVENT_CLEAN), scaledMs(8000));
    const auto events = m_alice->from("bob", 2).events;
    const auto stalled = std::find(events.begin(), events.end(), int(KALO_AV_EVENT_STALLED));
    QVERIFY(std::find(stalled, events.end(), int(KALO_AV_EVENT_CLEAN)) != events.end());
}

void tst_KaloCall::hungRelayStallsPausedStreams()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    m_alice->muteCamera(true);
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_bob->from("alice", 1).events, KALO_AV_EVENT_PAUSED), scaledMs(5000));
    QVERIFY(m_relay->freeze());
    // The link's silent bound (3 s) is well inside its end bound (20 s): the call is still there.
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_bob->from("alice", 1).events, KALO_AV_EVENT_STALLED), scaledMs(10000));
    QVERIFY(!contains(m_bob->from("alice", 1).events, KALO_AV_EVENT_ENDED));
    QVERIFY(m_relay->thaw());
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_bob->from("alice", 1).events, KALO_AV_EVENT_CLEAN), scaledMs(10000));
    // And it goes on: the camera's pictures come again.
    const int64_t frames = m_bob->from("alice", 1).frames;
    m_alice->muteCamera(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->from("alice", 1).frames > frames + 3, scaledMs(10000));
}

void tst_KaloCall::latencyHoldsReceivedFrames()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    const int32_t minute = 60000, none = 0;
    QCOMPARE(KaloNetSimulationSetProperty("latency", &minute, sizeof minute), KALO_OK);
    // A frame may be on its way when the latency is set; after that nothing is decoded while
    // the relay goes on forwarding.
    const int forwarded = m_relay->counters().forwardedFrames;
    const int64_t decoded = m_alice->statistics("bob", 1).decoded;
    const int64_t heard = m_alice->statistics("bob", 2).received;
    QTRY_VERIFY_WITH_TIMEOUT(
        m_relay->counters().forwardedFrames > forwarded + 100, scaledMs(10000));
    QVERIFY(m_alice->statistics("bob", 1).decoded <= decoded + 1);
    QVERIFY(m_alice->statistics("bob", 2).received <= heard + 1);
    QCOMPARE(KaloNetSimulationSetProperty("latency", &none, sizeof none), KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->statistics("bob", 1).decoded > decoded + 5, scaledMs(10000));
}

void tst_KaloCall::relayDelayHoldsThenReleases()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    // Held for a minute: audio frames pile up at the relay while video goes on.
    m_relay->setDelay(20, 60000, 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().delayedFrames == 20, scaledMs(10000));
    const int64_t seen = m_alice->statistics("bob", 1).decoded;
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->statistics("bob", 1).decoded > seen + 5, scaledMs(10000));
    QCOMPARE(m_relay->heldFrames(), 20);
    // Held briefly: released on time, and the call's audio goes on.
    m_relay->setDelay(10, 300, 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().delayedFrames == 30, scaledMs(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->heldFrames() == 20, scaledMs(10000));
    const int64_t heard = m_bob->statistics("alice", 2).received;
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->statistics("alice", 2).received > heard + 10, scaledMs(10000));
}

void tst_KaloCall::activeSpeakerFollowsTheLouder()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    // Bob's microphone is the louder: both decide on Bob, Bob as himself (Alice may first have
    // heard only herself).
    const auto last = [](const std::vector<std::string> &events) {
        return events.empty() ? std::string() : events.back();
    };
    QTRY_COMPARE_WITH_TIMEOUT(last(m_alice->speakerEvents()), std::string("bob"), scaledMs(5000));
    QTRY_COMPARE_WITH_TIMEOUT(
        last(m_bob->speakerEvents()), std::string(":preview"), scaledMs(5000));
    // Bob falls silent: Alice is now the loudest for both.
    m_bob->muteMicrophone(true);
    QTRY_COMPARE_WITH_TIMEOUT(
        last(m_alice->speakerEvents()), std::string(":preview"), scaledMs(5000));
    QTRY_COMPARE_WITH_TIMEOUT(last(m_bob->speakerEvents()), std::string("alice"), scaledMs(5000));
    // Each change was told once: no repeats of the same speaker in a row.
    const auto events = m_alice->speakerEvents();
    QVERIFY(std::adjacent_find(events.begin(), events.end()) == events.end());
}

void tst_KaloCall::leavingAndEndingTheCall()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    const auto bobKeys = m_relay->streamKeysOf("bob");
    QCOMPARE(int(bobKeys.size()), 2);
    Proto::EndCall end;
    QVERIFY(m_bob->send(Proto::END_CALL, end.SerializeAsString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->endCallReceived(), scaledMs(5000));
    QVERIFY(!m_bob->endCallReceived());
    m_bob.reset();
    // Alice is told who left and which streams went; her subscriptions end.
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->userStatus().size() >= 2, scaledMs(5000));
    const auto status = m_alice->userStatus();
    QCOMPARE(status.back().action(), Proto::UserStatus::LEAVE);
    QCOMPARE(status.back().userid(), std::string("bob"));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_alice->unsubscribed().size()), 2, scaledMs(5000));
    auto unsubscribed = m_alice->unsubscribed();
    auto expected = bobKeys;
    std::sort(unsubscribed.begin(), unsubscribed.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(unsubscribed, expected);
    QTRY_VERIFY_WITH_TIMEOUT(
        contains(m_alice->from("bob", 1).events, KALO_AV_EVENT_ENDED), scaledMs(5000));
    QVERIFY(m_relay->streamKeysOf("bob").empty());
}

void tst_KaloCall::relayKeepsParticipantsInTheirEvent()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    // An event the relay was not given.
    auto stranger = participant("mallory", m_callKey, "", "", "event-other");
    QVERIFY(stranger);
    QTRY_COMPARE_WITH_TIMEOUT(
        stranger->rejection(), std::string("event not admitted"), scaledMs(5000));
    QVERIFY(stranger->hubAddress().empty());
    // A participant of another event cannot subscribe to this one's streams.
    m_relay->admitEvent("event-0002");
    auto other = participant("oscar", m_callKey, "", "", "event-0002");
    QVERIFY(other);
    QTRY_VERIFY_WITH_TIMEOUT(!other->hubAddress().empty(), scaledMs(5000));
    const std::string key = m_relay->streamKeysOf("alice").front();
    const std::string address = other->hubAddress() + "/" + key;
    KaloHubSubscribeResult result {};
    QCOMPARE(KaloHubVideoSubscribe(address.c_str(), nullptr, &result), int(KALO_ERROR_NOT_FOUND));
    QCOMPARE(KaloHubAudioSubscribe(address.c_str(), nullptr, &result), int(KALO_ERROR_NOT_FOUND));
    // A made-up token gets no hub connection.
    const std::string forged
        = "127.0.0.1:" + std::to_string(m_relay->port()) + "/0123456789abcdef/" + key;
    QVERIFY(KaloHubVideoSubscribe(forged.c_str(), nullptr, &result) != KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->counters().refusedHubLinks >= 1, scaledMs(5000));
    QCOMPARE(other->subscribeFailures(), 0);
}

void tst_KaloCall::badHubAddressesAreRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("no port, no token") << "localhost";
    QTest::newRow("no token") << "127.0.0.1:443";
    QTest::newRow("port 0") << "127.0.0.1:0/token/abcde";
    QTest::newRow("port too large") << "127.0.0.1:65536/token/abcde";
    QTest::newRow("port not a number") << "127.0.0.1:44a/token/abcde";
    QTest::newRow("no host") << ":443/token/abcde";
    QTest::newRow("empty token") << "127.0.0.1:443//abcde";
    QTest::newRow("short key") << "127.0.0.1:443/token/abcd";
    QTest::newRow("long key") << "127.0.0.1:443/token/abcdef";
    QTest::newRow("no key") << "127.0.0.1:443/token";
}

void tst_KaloCall::badHubAddressesAreRefused()
{
    QFETCH(QString, address);
    const QByteArray a = address.toUtf8();
    KaloHubSubscribeResult result {};
    QCOMPARE(KaloHubVideoSubscribe(a.constData(), nullptr, &result), int(KALO_ERROR_ARGUMENT));
    QCOMPARE(KaloGetLastError(), int(KALO_ERROR_ARGUMENT));
    QVERIFY(m_relay->arrivals().empty());
}

void tst_KaloCall::keylessCallDecodesNothing()
{
    // Without a call key the callbacks send zeros: nothing reaches either decoder.
    m_alice = participant("alice", QByteArray(), "red", "440");
    m_bob = participant("bob", m_callKey, "blue", "880@0.8");
    QVERIFY(m_alice && m_bob);
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->statistics("bob", 1).received > 10, scaledMs(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->statistics("alice", 2).received > 25, scaledMs(10000));
    for (const auto &s : { m_alice->statistics("bob", 1), m_alice->statistics("bob", 2),
             m_bob->statistics("alice", 1), m_bob->statistics("alice", 2) }) {
        QCOMPARE(s.decoded, int64_t(0));
        QCOMPARE(s.rejected, s.received);
    }
    // The relay got an empty name for Alice, not her name in clear.
    const auto seen = m_bob->userStatus();
    QCOMPARE(int(seen.size()), 1);
    QVERIFY(seen[0].encryptedusername().empty());
}

void tst_KaloCall::unencryptedStreamRoundTrip()
{
    // A stream without crypto callbacks on either side: the inner header stands after the
    // padding the sender left free.
    m_alice = participant("alice", m_callKey, "", "");
    m_bob = participant("bob", m_callKey, "", "");
    QVERIFY(m_alice && m_bob);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_alice->hubAddress().empty() && !m_bob->hubAddress().empty(), scaledMs(5000));
    KaloScene *scene = KaloSceneCreate();
    KaloNode *camera = KaloAVCameraCreate("green", "YUV420P", 64, 48, 20);
    QVERIFY(camera);
    QCOMPARE(KaloSceneAddNode(scene, camera), KALO_OK);
    KaloNodeRelease(camera);
    int32_t padding = 29;
    const void *publishProperties[]
        = { "codec", "VP8", "cryptoPadding", &padding, nullptr, nullptr };
    KaloHubPublishResult published {};
    QCOMPARE(
        KaloHubVideoPublish(camera, m_alice->hubAddress().c_str(), publishProperties, &published),
        KALO_OK);
    QVERIFY(published.node);
    const std::string id = published.streamId;
    QVERIFY(id.find("localhost") != std::string::npos);
    QVERIFY(id.size() >= 16);
    struct Seen
    {
        std::mutex mutex;
        uint32_t centre = 0;
        int frames = 0;
    } seen;
    KaloAVStreamCallback callback = [](const char *, KaloAVPacket *packet, void *userData,
                                        int kind) {
        auto *s = static_cast<Seen *>(userData);
        KaloAVPacketDescriptor d {};
        if (kind != KALO_AV_KIND_DATA || KaloAVPacketGetDescriptor(packet, &d) != KALO_OK)
            return;
        std::lock_guard<std::mutex> guard(s->mutex);
        std::memcpy(&s->centre, d.planes[0] + (d.height / 2) * d.strides[0] + 4 * (d.width / 2), 4);
        ++s->frames;
    };
    void *user = &seen;
    int32_t rgb = 8;
    const void *subscribeProperties[] = { "callback", &callback, "userdata", &user,
        "destColorSpace", &rgb, "cryptoPadding", &padding, nullptr, nullptr };
    const std::string address = m_bob->hubAddress() + "/" + id.substr(id.size() - 5);
    KaloHubSubscribeResult subscribed {};
    QCOMPARE(KaloHubVideoSubscribe(address.c_str(), subscribeProperties, &subscribed), KALO_OK);
    QCOMPARE(std::string(subscribed.streamId), id);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::lock_guard<std::mutex> guard(seen.mutex);
            return seen.frames > 3 && near(seen.centre, 0, 255, 0);
        }(),
        10000);
    // A second subscription to the same stream on the same hub address is refused.
    KaloHubSubscribeResult again {};
    QCOMPARE(
        KaloHubVideoSubscribe(address.c_str(), subscribeProperties, &again), int(KALO_ERROR_STATE));
    QCOMPARE(KaloHubVideoUnsubscribe(subscribed.subscriptionId), KALO_OK);
    QCOMPARE(KaloHubVideoUnpublish(published.streamId), KALO_OK);
    // The handle stays usable after unpublishing, as callers may still hold it.
    QCOMPARE(KaloSceneConnectNodes(scene, published.node, camera), KALO_OK);
    QCOMPARE(KaloSceneDestroy(scene), KALO_OK);
}

void tst_KaloCall::unsubscribingStopsDelivery()
{
    startPair();
    if (QTest::currentTestFailed())
        return;
    const auto video = m_alice->from("bob", 1);
    QCOMPARE(KaloHubVideoUnsubscribe(video.subscriptionId.c_str()), KALO_OK);
    const int64_t frames = m_alice->from("bob", 1).frames;
    // While a second of Bob's audio still arrives, no picture does.
    const int64_t heard = m_alice->heard("bob").frames;
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->heard("bob").frames > heard + 50, scaledMs(10000));
    QCOMPARE(m_alice->from("bob", 1).frames, frames);
    KaloHubStreamStatistics s {};
    QCOMPARE(KaloHubGetStatistics(video.subscriptionId.c_str(), &s), int(KALO_ERROR_NOT_FOUND));
    // Unsubscribing again, or as the other kind, finds nothing.
    QCOMPARE(KaloHubVideoUnsubscribe(video.subscriptionId.c_str()), int(KALO_ERROR_NOT_FOUND));
    const auto audio = m_alice->from("bob", 2);
    QCOMPARE(KaloHubVideoUnsubscribe(audio.subscriptionId.c_str()), int(KALO_ERROR_NOT_FOUND));
    QCOMPARE(KaloHubAudioUnsubscribe(audio.subscriptionId.c_str()), KALO_OK);
    KaloAVSpeakerStatistics speaker {};
    QCOMPARE(KaloAVSpeakerGetStatistics(audio.subscriptionId.c_str(), &speaker),
        int(KALO_ERROR_NOT_FOUND));
}

void tst_KaloCall::unknownStreamsAndSubscriptions()
{
    // The call client unpublishes empty ids when nothing was published.
    QCOMPARE(KaloHubAudioUnpublish(""), int(KALO_ERROR_NOT_FOUND));
    QCOMPARE(KaloHubVideoUnpublish("localhost:1/stream/abcde"), int(KALO_ERROR_NOT_FOUND));
    QCOMPARE(KaloHubAudioUnsubscribe("sub-1-abcde"), int(KALO_ERROR_NOT_FOUND));
    QCOMPARE(KaloHubVideoUnpublish(nullptr), int(KALO_ERROR_ARGUMENT));
    const int32_t v = 1000;
    QCOMPARE(KaloHubVideoChangeCaptureProperty("", "encoderBitrate", &v, sizeof v),
        int(KALO_ERROR_NOT_FOUND));
    KaloHubStreamStatistics s {};
    QCOMPARE(KaloHubGetStatistics("sub-1-abcde", &s), int(KALO_ERROR_NOT_FOUND));
}

void tst_KaloCall::captureProperties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    QTest::newRow("bitrate") << "encoderBitrate" << 1000 << 4 << int(KALO_OK);
    QTest::newRow("bitrate 0") << "encoderBitrate" << 0 << 4 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("bitrate too high") << "encoderBitrate" << 20001 << 4 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("screen sharing on") << "screenSharing" << 1 << 4 << int(KALO_OK);
    QTest::newRow("screen sharing off") << "screenSharing" << 0 << 4 << int(KALO_OK);
    QTest::newRow("one byte") << "screenSharing" << 1 << 1 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("unknown name") << "brightness" << 1 << 4 << int(KALO_ERROR_NOT_FOUND);
}

void tst_KaloCall::captureProperties()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(int, size);
    QFETCH(int, result);
    startPair();
    if (QTest::currentTestFailed())
        return;
    std::string video, audio;
    for (const auto &p : m_alice->published())
        (p.first == 1 ? video : audio) = p.second;
    const int32_t v = value;
    QCOMPARE(KaloHubVideoChangeCaptureProperty(
                 video.c_str(), name.toUtf8().constData(), &v, size_t(size)),
        result);
    // Only video streams have capture properties.
    QCOMPARE(KaloHubVideoChangeCaptureProperty(
                 audio.c_str(), name.toUtf8().constData(), &v, size_t(size)),
        size == 4 ? int(KALO_ERROR_NOT_FOUND) : int(KALO_ERROR_ARGUMENT));
    // The picture goes on either way.
    const int64_t frames = m_bob->from("alice", 1).frames;
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->from("alice", 1).frames > frames + 5, scaledMs(10000));
}

void tst_KaloCall::hubNeedsInitialize()
{
    KaloShutdown();
    KaloHubPublishResult published {};
    KaloHubSubscribeResult subscribed {};
    const std::string hub = "127.0.0.1:" + std::to_string(m_relay->port()) + "/0123456789abcdef";
    KaloNode *source = KaloAVSourceCreate();
    const void *properties[] = { "codec", "vp8", nullptr, nullptr };
    QCOMPARE(
        KaloHubVideoPublish(source, hub.c_str(), properties, &published), int(KALO_ERROR_STATE));
    QCOMPARE(KaloHubVideoSubscribe((hub + "/abcde").c_str(), nullptr, &subscribed),
        int(KALO_ERROR_STATE));
    // An unknown codec is refused before anything is sent.
    const KaloInitRecord record { 3, "5e81b06dc", 0, nullptr, 1, 0 };
    QCOMPARE(KaloInitialize(&record), KALO_OK);
    QCOMPARE(KaloHubInitialize(0, 0, 0), KALO_OK);
    const void *h264[] = { "codec", "h264", nullptr, nullptr };
    QCOMPARE(KaloHubVideoPublish(source, hub.c_str(), h264, &published), int(KALO_ERROR_NOT_FOUND));
    const void *vp8[] = { "codec", "vp8", nullptr, nullptr };
    QCOMPARE(KaloHubAudioPublish(source, hub.c_str(), vp8, &published), int(KALO_ERROR_NOT_FOUND));
    KaloNodeRelease(source);
    QVERIFY(m_relay->arrivals().empty());
}

QTEST_GUILESS_MAIN(tst_KaloCall)
#include "tst_KaloCall.moc"
