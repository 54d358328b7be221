// The session adapter holding a real call through the test relay with a second participant: the
// relay trusted through the adapter's trust provider, pictures and tones both ways under the call
// key, the camera off until asked for, and a stop that ends the call for everyone and leaves no
// signalling client behind. Our layer's synthetic devices stand in for camera, microphone and
// speaker; the sound devices Qt lists play no part.

#include "RecordingCallHost.h"
#include "calls/CallbackManager.h"
#include "calls/ConnectionManager.h"
#include "calls/KaloLock.h"
#include "calls/KaloProxy.h"
#include "calls/KaloProxyAdapter.h"
#include "platform/kalo/KaloCallParticipant.h"
#include "proto/protocol.pb.h"
#include "support/EventLoopWait.h"
#include "support/TestCertificate.h"
#include "support/TimeScale.h"
#include "support/relay/TestRelay.h"

#include <QtTest>

#include <cstdlib>
#include <memory>

using tovratest::scaledMs;
using tovratest::waitUntil;

namespace {

const char *kEvent = "event-adapter";

bool near(uint32_t pixel, int r, int g, int b)
{
    const auto channel = [pixel](int shift) { return int((pixel >> shift) & 0xff); };
    return std::abs(channel(16) - r) < 48 && std::abs(channel(8) - g) < 48
        && std::abs(channel(0) - b) < 48;
}

QByteArray newCallKey()
{
    CFDataRef key = tovraStreamCryptoGenKey(1);
    QByteArray out(
        reinterpret_cast<const char *>(CFDataGetBytePtr(key)), int(CFDataGetLength(key)));
    CFRelease(key);
    return out;
}

// What alice's signalling client subscribed of bob's, read under the global lock.
ConnectionManager::AudioSubscription aliceAudio()
{
    KaloLockGuard hold;
    if (!gConnectionManager || gConnectionManager->audioSubscriptions().empty())
        return {};
    return gConnectionManager->audioSubscriptions().begin()->second;
}

QString aliceVideoSubscription()
{
    KaloLockGuard hold;
    if (!gConnectionManager || gConnectionManager->videoSubscriptions().empty())
        return {};
    return gConnectionManager->videoSubscriptions().begin()->second.subscriptionId;
}

} // namespace

class tst_KaloProxyAdapterCall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void callBothWays();

private:
    TestCertificate m_certificate;
};

void tst_KaloProxyAdapterCall::initTestCase()
{
    m_certificate = makeTestCertificate();
    QVERIFY(m_certificate.isValid());
    QCOMPARE(KaloAVSetDevices("camera:red;camera:blue;microphone:440;microphone:880;speaker:null"),
        KALO_OK);
}

void tst_KaloProxyAdapterCall::cleanupTestCase()
{
    KaloSetTrustedCertificates(nullptr, 0);
}

void tst_KaloProxyAdapterCall::callBothWays()
{
    TestRelay relay(m_certificate);
    QVERIFY(relay.start());
    relay.admitEvent(QString::fromLatin1(kEvent));
    RecordingCallHost host;
    host.setSelf({ QStringLiteral("alice"), QStringLiteral("alice"), QStringLiteral("Alice") });
    host.addUser({ QStringLiteral("bob"), QStringLiteral("bob"), QStringLiteral("Bob") });
    const QByteArray callKey = newCallKey();

    const QByteArray pem = m_certificate.certificate.toPem();
    KaloProxyAdapter adapter([pem] { return pem; });
    QSignalSpy errors(&adapter, &KaloProxyAdapter::connectionError);
    QVERIFY(adapter.start(
        QString::fromLatin1(kEvent), callKey, QStringLiteral("127.0.0.1:%1").arg(relay.port())));
    adapter.unmuteCamera();
    // Alice's streams are out before bob comes: the relay announces streams to those present.
    // The layer trusts the relay only through the provider; the test set nothing itself.
    QVERIFY(waitUntil(
        [&] { return relay.streamKeysOf(QStringLiteral("alice")).size() == 2; }, scaledMs(15000)));
    CallParticipant bob("bob", kEvent, callKey, "blue", "880");
    QVERIFY(bob.join("127.0.0.1", relay.port()));
    QVERIFY(waitUntil([&] { return !bob.hubAddress().empty(); }, scaledMs(10000)));

    QVERIFY(
        waitUntil([&] { return near(bob.from("alice", 1).centre, 255, 0, 0); }, scaledMs(15000)));
    QVERIFY(
        waitUntil([&] { return std::abs(bob.heard("alice").tone - 440) < 15; }, scaledMs(15000)));
    QCOMPARE(bob.statistics("alice", 1).rejected, int64_t(0));

    QVERIFY(waitUntil(
        [&] {
            const ConnectionManager::AudioSubscription audio = aliceAudio();
            KaloAVSpeakerStatistics s {};
            return !audio.subscriptionId.isEmpty()
                && KaloAVSpeakerGetStatistics(audio.subscriptionId.toUtf8().constData(), &s)
                == KALO_OK
                && std::abs(s.tone - 880) < 15;
        },
        scaledMs(15000)));
    QVERIFY(waitUntil(
        [&] {
            const QString video = aliceVideoSubscription();
            KaloHubStreamStatistics s {};
            return !video.isEmpty()
                && KaloHubGetStatistics(video.toUtf8().constData(), &s) == KALO_OK && s.decoded > 5
                && s.rejected == 0;
        },
        scaledMs(15000)));

    // Alice ends the call for everyone.
    adapter.stop(true);
    adapter.waitForFinished();
    QVERIFY(!adapter.isRunning());
    {
        KaloLockGuard hold;
        QVERIFY(!gConnectionManager);
    }
    bool endCallSent = false;
    for (const RelayCore::Arrival &a : relay.arrivals())
        endCallSent = endCallSent || (a.id == Proto::END_CALL && a.userId == "alice");
    QVERIFY(endCallSent);
    QCOMPARE(errors.count(), 0);
    bob.leave();
}

QTEST_GUILESS_MAIN(tst_KaloProxyAdapterCall)
#include "tst_KaloProxyAdapterCall.moc"
