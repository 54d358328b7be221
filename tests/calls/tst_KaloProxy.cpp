// The Kalo proxy functions against our layer and the test relay: their result codes with and
// without a signalling client, the library started once across two starts, the shutdown without a
// client, the connection state through a refusal and an acceptance, and the avatar sent: the
// user's stored picture, never a file of the working directory.

#include "RecordingCallHost.h"
#include "calls/CallbackManager.h"
#include "calls/ConnectionManager.h"
#include "calls/KaloLock.h"
#include "calls/KaloProxy.h"
#include "proto/protocol.pb.h"
#include "support/EventLoopWait.h"
#include "support/TestCertificate.h"
#include "support/TimeScale.h"
#include "support/relay/TestRelay.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using tovratest::scaledMs;
using tovratest::waitUntil;

namespace {

// Drives the proxy functions in-process against a relay on the loopback address and checks result
// codes, client lifetime and what reaches the relay. A test normally calls initialize() to create
// the client, then connects it to relayAddress(), and waits for the outcome by polling the relay,
// the connection state or the captured debug log. The library, the global connection manager and
// the message handler are shared by the whole process, so cleanup() closes the proxy after each
// test and access to the manager is made under KaloLockGuard.
const char *kEvent = "event-proxy";

// What the call client wrote to the debug stream, for waiting on protocol steps.
QMutex s_logMutex;
// Guarded by s_logMutex, since messages may come from other threads while a test searches the
// list.
QStringList s_log;
QtMessageHandler s_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        // Held only for the append, so slow output in the previous handler does not hold up
        // logged().
        QMutexLocker lock(&s_logMutex);
        s_log << text;
    }
    // Still null if a message arrives after the handler is installed but before initTestCase() has
    // stored the returned pointer.
    if (s_previousHandler)
        s_previousHandler(type, context, text);
}

bool logged(const QString &text)
{
    QMutexLocker lock(&s_logMutex);
    // filter() matches substrings, so callers need to give only a distinctive part of the message.
    return !s_log.filter(text).isEmpty();
}

// Creates the client and returns the proxy's result, 0 on success. The address given here is not
// the test relay's; tests that need the relay pass relayAddress() to KaloProxyConnectToPipit()
// afterwards.
int initialize(CallbackManager *callbacks)
{
    return KaloProxyIntialize(
        callbacks, "127.0.0.1:1", "alice", "alice", kEvent, 0, 0.0, 0, 0, 0.0, 0, 0);
}

// Probes by starting the library, so it is not a pure query: on true the library was started and
// shut down again, on false it is left as it was.
bool libraryIsStopped()
{
    // A stopped library starts again; a running one refuses.
    const KaloInitRecord record { 3, "5e81b06dc", 0, nullptr, 1, 0 };
    if (KaloInitialize(&record) != KALO_OK)
        return false;
    KaloShutdown();
    return true;
}

} // namespace

class tst_KaloProxy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void withoutClient();
    void secondStartReplacesTheClientOnly();
    void audioFormats_data();
    void audioFormats();
    void connectedOnlyOnceAccepted();
    void avatarIsTheStoredPicture();

private:
    // Needs the relay that init() has started, because the port is read from it on each call.
    QString relayAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_relay->port()); }

    TestCertificate m_certificate;
    std::unique_ptr<TestRelay> m_relay;
    std::unique_ptr<RecordingCallHost> m_host;
    // Passed to the proxy as a raw pointer, so it has to outlive the client that uses it.
    std::unique_ptr<CallbackManager> m_callbacks;
};

void tst_KaloProxy::initTestCase()
{
    s_previousHandler = qInstallMessageHandler(recordMessage);
    m_certificate = makeTestCertificate();
    QVERIFY(m_certificate.isValid());
    const QByteArray pem = m_certificate.certificate.toPem();
    // init() builds each relay with this same certificate, so the client has to trust it before
    // the first connect.
    QCOMPARE(KaloSetTrustedCertificates(pem.constData(), size_t(pem.size())), KALO_OK);
    QCOMPARE(KaloAVSetDevices("camera:red;microphone:440;speaker:null"), KALO_OK);
}

void tst_KaloProxy::cleanupTestCase()
{
    KaloSetTrustedCertificates(nullptr, 0);
    qInstallMessageHandler(s_previousHandler);
}

void tst_KaloProxy::init()
{
    m_relay = std::make_unique<TestRelay>(m_certificate);
    QVERIFY(m_relay->start());
    // The tests join under this same event name, so refusals come only where a test asks for them.
    m_relay->admitEvent(QString::fromLatin1(kEvent));
    m_host = std::make_unique<RecordingCallHost>();
    m_host->setSelf({ QStringLiteral("alice"), QStringLiteral("alice"), QStringLiteral("Alice") });
    m_callbacks = std::make_unique<CallbackManager>(QByteArray(32, '\x42'));
    // Emptied for each test, so that logged() cannot be satisfied by a line from an earlier one.
    QMutexLocker lock(&s_logMutex);
    s_log.clear();
}

// The order matters: the proxy is closed before the callbacks it was given are freed, and posted
// events are then processed while relay and host still exist. Closing again after a test that
// closed the proxy itself is allowed, as withoutClient() shows.
void tst_KaloProxy::cleanup()
{
    KaloProxyClose(false);
    m_callbacks.reset();
    tovratest::processPosted();
    m_relay.reset();
    m_host.reset();
}

void tst_KaloProxy::withoutClient()
{
    KaloProxyClose(false);
    QVERIFY(libraryIsStopped());
    QCOMPARE(KaloProxyInitVideo(360, 360, 10, "YUV420P", 500, true, nullptr, nullptr, ""), 2);
    QCOMPARE(KaloProxyInitAudio(48000, 16, 1, "PCM", 100, true), 2);
    // The relay is running at this address, so the refusal comes from the missing client and not
    // from an unreachable server.
    QCOMPARE(KaloProxyConnectToPipit(qPrintable(relayAddress()), "alice", "alice", kEvent), 1);
    QVERIFY(!KaloProxyIsConnected());
    // The requests go nowhere and harm nothing.
    KaloProxyMuteAudio(true);
    KaloProxyMuteVideo(true);
    KaloProxyPutCallOnHold(true);
    KaloProxyScreenSharing(true, true, 1, false);
    KaloSetAudioInputDevice("microphone");
    KaloProxyAddUsersToCall({ QStringLiteral("bob") });
    QVERIFY(m_relay->arrivals().empty());

    // A close with a running library and no client still stops the library.
    const KaloInitRecord record { 3, "5e81b06dc", 0, nullptr, 1, 0 };
    // Starting the library directly, past the proxy, is what gives a running library without a
    // client.
    QCOMPARE(KaloInitialize(&record), KALO_OK);
    KaloProxyClose(false);
    QVERIFY(libraryIsStopped());
}

void tst_KaloProxy::secondStartReplacesTheClientOnly()
{
    QCOMPARE(initialize(m_callbacks.get()), 0);
    // Becomes null by itself when the manager is destroyed, which is how the check after the
    // second start sees that the first client is gone.
    QPointer<ConnectionManager> first;
    {
        // The inner scope releases the lock before the next proxy call.
        KaloLockGuard hold;
        first = gConnectionManager;
    }
    QVERIFY(first);
    // Were the library started again it would refuse (it is running): 0 means it was not.
    QCOMPARE(initialize(m_callbacks.get()), 0);
    QVERIFY(!first);
    {
        KaloLockGuard hold;
        QVERIFY(gConnectionManager);
    }
    QVERIFY(!libraryIsStopped());
    KaloProxyClose(false);
    {
        KaloLockGuard hold;
        QVERIFY(!gConnectionManager);
    }
    QVERIFY(libraryIsStopped());
}

void tst_KaloProxy::audioFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("result");
    QTest::newRow("PCM, 16 bits") << QByteArray("PCM") << 16 << 0;
    // Only the bit depth differs from the row above, so the refusal is due to it. Its code 1 is
    // also distinct from the 2 returned when there is no client.
    QTest::newRow("PCM, 24 bits: refused") << QByteArray("PCM") << 24 << 1;
}

void tst_KaloProxy::audioFormats()
{
    QFETCH(QByteArray, format);
    QFETCH(int, bits);
    QFETCH(int, result);
    // Without a client the audio call would return 2 whatever the format.
    QCOMPARE(initialize(m_callbacks.get()), 0);
    QCOMPARE(KaloProxyInitAudio(48000, bits, 1, format.constData(), 100, true), result);
}

void tst_KaloProxy::connectedOnlyOnceAccepted()
{
    QCOMPARE(initialize(m_callbacks.get()), 0);
    m_relay->setRejectAll(true);
    // Returns 0 although the relay will reject: the result says only that the attempt began, and
    // the relay's answer arrives later.
    QCOMPARE(KaloProxyConnectToPipit(qPrintable(relayAddress()), "alice", "alice", kEvent), 0);
    // Waiting for the logged answer gives the next check its meaning, since the proxy is not
    // connected before an answer either.
    QVERIFY(waitUntil(
        [] { return logged(QStringLiteral("VV_PIPIT_CONNECTION_RESPONSE: answer: REJECTED")); },
        scaledMs(10000)));
    QVERIFY(!KaloProxyIsConnected());

    m_relay->setRejectAll(false);
    {
        KaloLockGuard hold;
        QVERIFY(gConnectionManager);
        // Asks again over the existing connection instead of opening a new one, so the same client
        // goes from refused to accepted.
        gConnectionManager->SendConnectionRequest(
            QStringLiteral("alice"), QStringLiteral("alice"), QString::fromLatin1(kEvent));
    }
    QVERIFY(waitUntil([] { return KaloProxyIsConnected(); }, scaledMs(10000)));
    // The connection's own address is current: a second connect is refused.
    QCOMPARE(KaloProxyConnectToPipit(qPrintable(relayAddress()), "alice", "alice", kEvent), 1);
}

void tst_KaloProxy::avatarIsTheStoredPicture()
{
    // A picture in the working directory under the name an older client read is never sent.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile planted(QStringLiteral("quarto.jpg"));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("planted bytes");
    planted.close();
    // Differs from the planted bytes, so the final comparison tells which source was sent.
    const QByteArray stored = QByteArrayLiteral("\xff\xd8 stored picture \xff\xd9");
    m_host->setOwnPicture(stored);

    QCOMPARE(initialize(m_callbacks.get()), 0);
    QCOMPARE(KaloProxyConnectToPipit(qPrintable(relayAddress()), "alice", "alice", kEvent), 0);
    // The working directory has to be put back before the temporary one is removed at the end of
    // the test.
    QDir::setCurrent(previous);
    QByteArray sent;
    QVERIFY(waitUntil(
        [&] {
            // Other messages arrive as well, so an arrival counts only if its id, channel 0 and a
            // successful parse all match. The first match ends the wait.
            for (const RelayCore::Arrival &a : m_relay->arrivals()) {
                Proto::AvatarFrame frame;
                if (a.id == Proto::USER_AVATAR && a.channel == 0
                    && frame.ParseFromArray(a.payload.constData(), a.payload.size())) {
                    // Copied out because the frame lives only for this pass of the loop.
                    sent = QByteArray::fromStdString(frame.data());
                    return true;
                }
            }
            return false;
        },
        scaledMs(10000)));
    QCOMPARE(sent, stored);
}

QTEST_GUILESS_MAIN(tst_KaloProxy)
#include "tst_KaloProxy.moc"
