/*
 * Drives a real ConnectionManager against a TestRelay, with bob as an optional second participant.
 * initTestCase prepares what lasts for the whole test class, and init then builds relay, call key,
 * host, CallbackManager and ConnectionManager afresh for each test, with cleanup taking them down.
 * A test usually calls joinAlice, then joinBob if it needs a peer, and checks the outcome through
 * the relay's arrivals, bob's status records or the captured log. LogLines keeps its lines in
 * static state, so init clears them and a mutex guards them.
 */
#pragma once
// What the signalling client's tests share: the test relay with its record, our layer started with
// synthetic devices, a recording host, a call-window root the test gives, the signed-in user
// "alice" and her ConnectionManager, and helpers that read the relay's record of one connection.

#include "RecordingCallHost.h"
#include "calls/CallbackManager.h"
#include "calls/ConnectionManager.h"
#include "platform/kalo/KaloCallParticipant.h"
#include "proto/protocol.pb.h"
#include "support/EventLoopWait.h"
#include "support/TestCertificate.h"
#include "support/TimeScale.h"
#include "support/relay/TestRelay.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtTest>

#include <memory>

namespace calltest {

using tovratest::scaledMs;
using tovratest::waitUntil;

// The relay admits this event in init, and both alice and bob name it when they join.
inline const char *kEvent = "event-cm";
inline const char *kDevices = "camera:red;camera:blue;microphone:440;microphone:880;"
                              "speaker:null;speaker:Headset;screen:640x480 desk";

inline QByteArray newCallKey()
{
    CFDataRef key = tovraStreamCryptoGenKey(1);
    // The bytes are copied here, so the CFData can be released before the array is returned.
    QByteArray out(
        reinterpret_cast<const char *>(CFDataGetBytePtr(key)), int(CFDataGetLength(key)));
    CFRelease(key);
    return out;
}

// The client's diagnostic lines, for the protocol steps that show nowhere else (the connection
// established). Installed over Qt Test's own handler, which still gets every line.
class LogLines
{
public:
    // Pair each call with uninstall: a second install in a row would save handle as its own
    // predecessor, and it would then call itself without end.
    static void install() { s_previous = qInstallMessageHandler(&LogLines::handle); }
    static void uninstall() { qInstallMessageHandler(s_previous); }
    // Counts lines, not occurrences: a line that holds text twice adds one. Matching is
    // case-sensitive.
    static int count(const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        int n = 0;
        for (const QString &line : s_lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    static QStringList matching(const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        return s_lines.filter(text);
    }
    // A line with second after the last line with first.
    static bool seenAfter(const QString &first, const QString &second)
    {
        QMutexLocker lock(&s_mutex);
        int at = -1;
        // Ends on the last line with first, or stays -1 when there is none, which makes the result
        // false. With the lines A, B, A the index is 2 and B is not seen after A; one more B makes
        // it true. A line holding both texts does not count as its own successor.
        for (int i = 0; i < s_lines.size(); ++i)
            at = s_lines[i].contains(first) ? i : at;
        for (int i = at + 1; at >= 0 && i < s_lines.size(); ++i)
            if (s_lines[i].contains(second))
                return true;
        return false;
    }
    static void clear()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // The inner block frees the mutex before the previous handler runs. The mutex is not
            // recursive, so a message logged from that handler would otherwise deadlock here.
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

template <class Message> QByteArray encoded(const Message &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

class Fixture
{
public:
    // A failed QVERIFY or QCOMPARE returns from this function only, so a test slot that calls it
    // carries on unless it checks QTest::currentTestFailed(). The same holds for init.
    void initTestCase()
    {
        m_certificate = makeTestCertificate();
        QVERIFY(m_certificate.isValid());
        const QByteArray pem = m_certificate.certificate.toPem();
        QCOMPARE(KaloSetTrustedCertificates(pem.constData(), size_t(pem.size())), KALO_OK);
        QCOMPARE(KaloAVSetDevices(kDevices), KALO_OK);
        LogLines::install();
    }
    void cleanupTestCase()
    {
        LogLines::uninstall();
        KaloSetTrustedCertificates(nullptr, 0);
    }

    void init(bool withCallKey = true)
    {
        // Keeps count and seenAfter from matching lines of an earlier test.
        LogLines::clear();
        const KaloInitRecord record { 3, "5e81b06dc", 0, nullptr, 1, 0 };
        QCOMPARE(KaloInitialize(&record), KALO_OK);
        QCOMPARE(KaloHubInitialize(0, 0, 0), KALO_OK);
        relay = std::make_unique<TestRelay>(m_certificate);
        QVERIFY(relay->start());
        relay->admitEvent(QString::fromLatin1(kEvent));
        callKey = newCallKey();
        host = std::make_unique<RecordingCallHost>();
        host->setSelf(
            { QStringLiteral("alice"), QStringLiteral("alice"), QStringLiteral("Alice") });
        host->addUser({ QStringLiteral("bob"), QStringLiteral("bob"), QStringLiteral("Bob") });
        host->addUser({ QStringLiteral("carol"), QStringLiteral("carol"), QString() });
        host->addUser({ QStringLiteral("dave"), QStringLiteral("dave"), QStringLiteral("Dave") });
        host->setNetworkId(QStringLiteral("net-7"));
        // root is read here, so a test that has a call window must set it before calling init.
        CallbackManager::setCallWindowRoot(root);
        // Without withCallKey alice's side gets an empty key, while callKey stays filled and
        // joinBob still uses it.
        callbackManager = std::make_unique<CallbackManager>(withCallKey ? callKey : QByteArray());
        manager = std::make_unique<ConnectionManager>(callbackManager.get());
    }

    void cleanup()
    {
        // manager was built on a raw pointer to callbackManager and so goes first. Resetting an
        // empty pointer does nothing, so tests without bob need no special case.
        manager.reset();
        bob.reset();
        callbackManager.reset();
        CallbackManager::removeAllRemoteVideoTiles(false);
        CallbackManager::setCallWindowRoot(nullptr);
        // Runs while the library, relay and host are still up, ahead of their teardown below.
        tovratest::processPosted();
        KaloShutdown();
        relay.reset();
        host.reset();
    }

    QString relayAddress(const char *host = "127.0.0.1") const
    {
        // The parameter hides the member host. The port comes from the running relay, so init must
        // have succeeded.
        return QStringLiteral("%1:%2").arg(QLatin1String(host)).arg(relay->port());
    }

    // alice connected and accepted.
    bool joinAlice()
    {
        if (!manager->Connect(relayAddress()))
            return false;
        manager->SendConnectionRequest(
            QStringLiteral("alice"), QStringLiteral("alice"), QString::fromLatin1(kEvent));
        // The hub address is the sign of acceptance: it is empty on the new manager, and the wait
        // ends once it is filled or the scaled ten seconds run out.
        return waitUntil([&] { return !manager->HubAddress().isEmpty(); }, scaledMs(10000));
    }

    // bob as a bare participant with the same call key.
    bool joinBob(const std::string &camera = std::string(), const std::string &mic = std::string())
    {
        // A second call replaces the earlier bob, whose status records go with him.
        bob = std::make_unique<CallParticipant>("bob", kEvent, callKey, camera, mic);
        return bob->join("127.0.0.1", relay->port())
            && waitUntil([&] { return !bob->hubAddress().empty(); }, scaledMs(10000));
    }

    // The relay's connection on which userId asked to connect; -1 when none.
    int connectionOf(const std::string &userId) const
    {
        // Returns the first match, so after a reconnect this is still the user's earliest
        // connection. Payloads that do not parse are passed over.
        for (const auto &a : relay->arrivals()) {
            Proto::ConnectionRequest request;
            if (a.id == Proto::CONNECTION_REQUEST && a.channel == 0
                && request.ParseFromArray(a.payload.constData(), a.payload.size())
                && request.userid() == userId)
                return a.connection;
        }
        return -1;
    }
    // The signalling records the relay received on a connection, in order.
    std::vector<RelayCore::Arrival> signallingOn(int connection) const
    {
        std::vector<RelayCore::Arrival> out;
        for (const auto &a : relay->arrivals())
            if (a.connection == connection && a.channel == 0)
                out.push_back(a);
        return out;
    }
    QList<int> idsOn(int connection) const
    {
        QList<int> ids;
        for (const auto &a : signallingOn(connection))
            ids << a.id;
        return ids;
    }
    // Before alice has asked to connect, the lookup yields -1 and no record is expected to match
    // it.
    QList<int> aliceIds() const { return idsOn(connectionOf("alice")); }
    // The last record of id from alice, parsed.
    template <class Message> bool lastFromAlice(int id, Message *message) const
    {
        const auto records = signallingOn(connectionOf("alice"));
        // Searches from the end and parses only the newest record with this id: if that fails to
        // parse, the result is false and older ones are not tried.
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->id == id)
                return message->ParseFromArray(it->payload.constData(), it->payload.size());
        return false;
    }

    // Needs joinBob first, since bob is dereferenced unchecked. It looks once without waiting, so
    // wrap it in waitUntil for a status still on its way.
    bool bobSaw(const std::string &userId, Proto::UserStatus::Action action) const
    {
        for (const auto &s : bob->userStatus())
            if (s.userid() == userId && s.action() == action)
                return true;
        return false;
    }

    // Sends a packet to alice as the relay would.
    bool injectToAlice(int id, const QByteArray &payload)
    {
        // The payload is a serialized message, such as encoded returns.
        return relay->injectPacket(QStringLiteral("alice"), false, id, 0, payload);
    }

    // Members are destroyed in reverse order, so even without cleanup bob and manager go before
    // callbackManager, and host and relay outlive all three.
    std::unique_ptr<TestRelay> relay;
    QByteArray callKey;
    std::unique_ptr<RecordingCallHost> host;
    QObject *root = nullptr; // the call window's root, when the test has one
    std::unique_ptr<CallbackManager> callbackManager;
    std::unique_ptr<ConnectionManager> manager;
    std::unique_ptr<CallParticipant> bob;

private:
    TestCertificate m_certificate;
};

} // namespace calltest
