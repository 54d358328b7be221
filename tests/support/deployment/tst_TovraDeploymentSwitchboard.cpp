// The loopback deployment's push channel against raw web-socket clients: the login headers it
// refuses and accepts, frames sealed with each device's session key, the login backlog and live
// pushes in MSN order, legacy announcements, the kick of a session signed in elsewhere, re-keying
// on a relogin, read marks between devices, and the test controls.

#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreTestSupport.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using tovratest::DeviceAccount;
using tovratest::TovraDeploymentSwitchboard;
using tovratest::TovraLoopbackDeployment;
using Frame = SwitchboardMessage;
using Headers = QList<QPair<QByteArray, QByteArray>>;

namespace {

// A raw client: one socket and everything it received, in order.
struct RawClient
{
    // The spies below are built from this socket, so it must stay declared first: members are
    // initialised in this order and destroyed in reverse. Both spies exist before the socket is
    // opened, so no early frame or disconnect is missed.
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    std::unique_ptr<QSignalSpy> frames
        = std::make_unique<QSignalSpy>(socket.get(), &QWebSocket::binaryMessageReceived);
    std::unique_ptr<QSignalSpy> closed
        = std::make_unique<QSignalSpy>(socket.get(), &QWebSocket::disconnected);

    // The frame is still sealed, and i must be below frames->count(), so tests wait for the count
    // first.
    QByteArray frame(int i) const { return frames->at(i).at(0).toByteArray(); }
};

// Returns the plain bytes, or an empty array when this session cannot open the frame. Tests use
// the empty result as proof that a frame was sealed under another session's key.
QByteArray openFrame(TovraSessionCtx *session, const QByteArray &sealed)
{
    auto in = cfData(sealed);
    CFDataRef out = nullptr;
    if (!tovraContextDecServerSessionBytes(session, in.get(), &out))
        return QByteArray();
    return takeBytes(out);
}

// The client's direction of openFrame. The key is the given session's, whichever socket the result
// is then sent on; the read-mark test uses that to send a frame its channel cannot open.
QByteArray sealFrame(TovraSessionCtx *session, const QByteArray &plain)
{
    auto in = cfData(plain);
    CFDataRef out = nullptr;
    if (!tovraContextEncServerSessionBytes(session, in.get(), &out))
        return QByteArray();
    return takeBytes(out);
}

// The packet a pushed body holds: the body is the message's download reply, as JSON.
QByteArray pushedPacket(const Frame::DownloadMessage &download)
{
    const QJsonDocument reply
        = QJsonDocument::fromJson(QByteArray::fromStdString(download.message_body()));
    // The msgid inside the body must match the frame's message_id. A body paired with the wrong
    // message therefore gives an empty packet and fails the caller's comparison.
    if (!reply.isObject()
        || reply.object().value(QStringLiteral("msgid")).toString()
            != QString::fromStdString(download.message_id()))
        return QByteArray();
    // Undoes the base64 that post() put on the body.
    return QByteArray::fromBase64(
        reply.object().value(QStringLiteral("packet")).toString().toLatin1());
}

// Turns a failed opening or parse into a frame without content, so a caller's check of
// content_case fails cleanly. Clear() also drops whatever a failed parse had already filled in.
Frame parsed(const QByteArray &plain)
{
    Frame frame;
    if (plain.isEmpty() || !TovraWire::fromByteArray(plain, &frame))
        frame.Clear();
    return frame;
}

// Replaces the value in place, so the list keeps its order; freshSignInKicksTheChannel reads the
// token by its index. Names are compared exactly, and a name not found is appended.
void setHeader(Headers *headers, const QByteArray &name, const QByteArray &value)
{
    for (auto &h : *headers) {
        if (h.first == name) {
            h.second = value;
            return;
        }
    }
    headers->append({ name, value });
}

void removeHeader(Headers *headers, const QByteArray &name)
{
    // Stepping i back after a removal keeps the entry that moves into the gap from being skipped.
    // With matches at 1 and 2, removing 1 sets i to 0, the loop raises it to 1, and the second
    // match, now at 1, is removed too.
    for (int i = 0; i < headers->size(); ++i) {
        if (headers->at(i).first == name)
            headers->removeAt(i--);
    }
}

} // namespace

// The tests share one deployment, its accounts and three sessions. A typical test takes valid
// headers from headersOf(), opens a RawClient with them, waits for the expected number of frames,
// and reads them through framesOf() with the device's session. Message numbers and waiting
// messages carry over from test to test, so expectations are relative to nextMsn() or to a count
// taken at the start. m_sb1 must hold bob's current session whenever a test ends, since later
// tests open his frames with it.
class tst_TovraDeploymentSwitchboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this by its name after each test function and each data row, while
    // initTestCase and cleanupTestCase run once around them all.
    void cleanup();

    void refusesLoginsThatDoNotNameASignedInDevice_data();
    void refusesLoginsThatDoNotNameASignedInDevice();
    void refusesWrongHeadersWithASealedLogon_data();
    void refusesWrongHeadersWithASealedLogon();
    void acceptsAndSealsForTheDevice_data();
    void acceptsAndSealsForTheDevice();
    void backlogFollowsTheAnnouncedMsn();
    void livePostsArePushedInMsnOrder();
    void legacyClientsOnlyHearOfMessages();
    void freshSignInKicksTheChannel();
    void reloginReKeysTheChannel();
    void readMarksReachTheOtherDevicesOfTheAccount();
    void controlsDropCloseAndHold();

private:
    // msn < 0: the MSN before the device's next one, so that what a test before left waiting is
    // acknowledged.
    Headers headersOf(const DeviceAccount &device, qint64 msn = -1, bool legacy = false);
    // Opens a channel with the headers; false when the socket never connects.
    bool open(RawClient &client, const Headers &headers);
    // Every frame sent before this call has arrived once it returns true (pings are answered in
    // order on the one stream).
    bool settle(RawClient &client);
    // The frames received so far, opened with the session.
    QList<Frame> framesOf(const RawClient &client, TovraSessionCtx *session) const;
    // Queues a message for the device, as the messages family does after a post.
    QString post(const DeviceAccount &from, const DeviceAccount &to, const QByteArray &body);

    TestCertificate m_certificate;
    std::unique_ptr<TovraLoopbackDeployment> m_deployment;
    QSslConfiguration m_tls;
    DeviceAccount m_a1, m_a2, m_b1, m_c1; // c1 never signs in
    // One session for each signed-in device, needed to open what the switchboard seals for it.
    // m_sb1 is replaced when bob signs in again.
    SessionPtr m_sa1, m_sa2, m_sb1;
    // Numbers the messages across all tests, which keeps their ids and timestamps distinct.
    int m_posted = 0;
    CFIndex m_liveAtStart = 0;
};

void tst_TovraDeploymentSwitchboard::initTestCase()
{
    // Taken before anything else is made, so that cleanupTestCase can compare against a count free
    // of the deployment's and sessions' objects.
    m_liveAtStart = cfliteLiveObjectCount();
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setCaCertificates({ m_certificate.certificate }); // nothing else is trusted
    m_deployment = std::make_unique<TovraLoopbackDeployment>(m_certificate);
    QVERIFY(m_deployment->start());
    QVERIFY(m_deployment->switchboardAddress().startsWith(QLatin1String("wss://127.0.0.1:")));
    QVERIFY(m_deployment->createAccount(
        QStringLiteral("Alice"), QStringLiteral("pa"), QStringLiteral("s-a1"), &m_a1));
    // Created as "Alice" but extended as "alice": the account name ignores case, and pushed
    // messages name the sender in lower case.
    QVERIFY(m_deployment->addDevice(
        QStringLiteral("alice"), QStringLiteral("pa"), QStringLiteral("s-a2"), &m_a2));
    QVERIFY(m_deployment->createAccount(
        QStringLiteral("bob"), QStringLiteral("pb"), QStringLiteral("s-b1"), &m_b1));
    // Carol's device is registered but gets no signIn(), which provides the case of a known device
    // without a session.
    QVERIFY(m_deployment->createAccount(
        QStringLiteral("carol"), QStringLiteral("pc"), QStringLiteral("s-c1"), &m_c1));
    int status = 0;
    m_sa1.reset(m_deployment->signIn(m_a1, &status));
    m_sa2.reset(m_deployment->signIn(m_a2, &status));
    m_sb1.reset(m_deployment->signIn(m_b1, &status));
    // The status of the sign-ins is not looked at; a null session is what marks a failure.
    QVERIFY(m_sa1 && m_sa2 && m_sb1);
}

void tst_TovraDeploymentSwitchboard::cleanupTestCase()
{
    // The sessions and the deployment must be gone before the count is compared, or their live
    // objects would be taken for leaks.
    m_sa1.reset();
    m_sa2.reset();
    m_sb1.reset();
    m_deployment.reset();
    QCOMPARE(cfliteLiveObjectCount(), m_liveAtStart);
}

// The channels of a test end with it (its clients go out of scope).
void tst_TovraDeploymentSwitchboard::cleanup()
{
    // Clients disconnect as the test function returns, but the server learns of it through the
    // event loop, so this waits. Without it, a login of the previous test could still be counted
    // by the next one's loggedIn() checks.
    QTRY_COMPARE(m_deployment->switchboard().loggedIn(), 0);
}

// Builds a set of headers that a signed-in device logs in with; the refusal tests then spoil one
// header, so that the refusal can be put down to it.
Headers tst_TovraDeploymentSwitchboard::headersOf(
    const DeviceAccount &device, qint64 msn, bool legacy)
{
    const TovraLoopbackDeployment::Device *d = m_deployment->device(device.appId);
    // If the next message would get MSN 8, this announces 7. Nothing is then left to send, and an
    // ordinary login receives two frames, Logon and SyncEnd, which is the count most tests wait
    // for.
    if (msn < 0)
        msn = m_deployment->switchboard().nextMsn(device.appId) - 1;
    // The token must stay third: freshSignInKicksTheChannel reads it with at(2). User and app id
    // go as hashes here; acceptsAndSealsForTheDevice replaces them with the clear forms.
    return { { "tovra-user", tvc::userHash(device.userName).toLatin1() },
        { "tovra-appid", d ? d->appIdHash.toLatin1() : QByteArray() },
        { "tovra-auth-token",
            m_deployment->switchboard().switchboardToken(device.appId).toLatin1() },
        { "tovra-platform", "Win" }, { "tovra-network-id", "0" }, { "tovra-api-version", "2" },
        { "tovra-last-msg-id", QByteArray::number(msn) },
        { "legacy-download", legacy ? "true" : "false" } };
}

bool tst_TovraDeploymentSwitchboard::open(RawClient &client, const Headers &headers)
{
    QNetworkRequest request(QUrl(m_deployment->switchboardAddress()));
    client.socket->setSslConfiguration(m_tls);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // The spy is set up before the socket opens, so the signal cannot be missed.
    QSignalSpy connected(client.socket.get(), &QWebSocket::connected);
    client.socket->open(request);
    // True means that the web-socket handshake finished, not that the login was accepted: a
    // refused login also connects first and is closed afterwards.
    return connected.wait(15000);
}

// Lets a test show that something did not arrive, which waiting for a count cannot do.
bool tst_TovraDeploymentSwitchboard::settle(RawClient &client)
{
    // A closed socket receives nothing more, so there is nothing to wait for.
    if (client.socket->state() != QAbstractSocket::ConnectedState)
        return true;
    QSignalSpy pong(client.socket.get(), &QWebSocket::pong);
    client.socket->ping();
    // If the connection closes while the pong is awaited, the frames are just as final, so that
    // counts as settled too.
    return pong.wait(15000) || client.socket->state() != QAbstractSocket::ConnectedState;
}

QList<Frame> tst_TovraDeploymentSwitchboard::framesOf(
    const RawClient &client, TovraSessionCtx *session) const
{
    // Each received frame gives one entry, and one that cannot be opened gives an empty Frame, so
    // indexes match those of client.frames.
    QList<Frame> out;
    for (int i = 0; i < client.frames->size(); ++i)
        out.append(parsed(openFrame(session, client.frame(i))));
    return out;
}

QString tst_TovraDeploymentSwitchboard::post(
    const DeviceAccount &from, const DeviceAccount &to, const QByteArray &body)
{
    // Raised before the timestamp below is built: the first message is m1 with ts 1800000001, so
    // each ts lies above 1800000000, as the backlog test expects.
    const QString msgId = QStringLiteral("m%1").arg(++m_posted);
    // Both devices must be registered with the deployment, since the pointers are used without a
    // check.
    const TovraLoopbackDeployment::Device *sender = m_deployment->device(from.appId);
    const TovraLoopbackDeployment::Device *recipient = m_deployment->device(to.appId);
    const QJsonObject download { { QStringLiteral("api"), 0 }, { QStringLiteral("msgid"), msgId },
        { QStringLiteral("vgroupid"), QStringLiteral("vg-1") }, { QStringLiteral("type"), 1000 },
        { QStringLiteral("ts"), 1800000000 + m_posted }, { QStringLiteral("usec"), 250 },
        { QStringLiteral("sender"), sender->userName },
        { QStringLiteral("sender_app"), sender->appIdHash },
        { QStringLiteral("packet"), QString::fromLatin1(body.toBase64()) } };
    // The message is addressed to one device by its app id hash; other devices of the same account
    // get no copy.
    m_deployment->mailbox().post(msgId, sender->userName, { { recipient->appIdHash, download } });
    return msgId;
}

void tst_TovraDeploymentSwitchboard::refusesLoginsThatDoNotNameASignedInDevice_data()
{
    QTest::addColumn<QByteArray>("appId");
    QTest::newRow("unknown device") << QByteArray("0123abcd");
    QTest::newRow("no app id") << QByteArray();
    // A marker, not the value sent: the test replaces it with the app id hash of carol's device.
    QTest::newRow("device never signed in") << QByteArray("carol");
}

// No session: there is no key to seal a Logon with, so the channel is closed without a frame.
void tst_TovraDeploymentSwitchboard::refusesLoginsThatDoNotNameASignedInDevice()
{
    QFETCH(QByteArray, appId);
    // The other headers are valid for bob's device, so the app id is the only reason to refuse.
    Headers headers = headersOf(m_b1);
    setHeader(&headers, "tovra-appid",
        appId == "carol" ? m_deployment->device(m_c1.appId)->appIdHash.toLatin1() : appId);
    // Watches from before the connection, since the refusal may come while open() is still
    // waiting.
    QSignalSpy refused(&m_deployment->switchboard(), &TovraDeploymentSwitchboard::loginRefused);
    RawClient client;
    QVERIFY(open(client, headers));
    QTRY_COMPARE(client.closed->count(), 1);
    QCOMPARE(client.frames->count(), 0);
    QCOMPARE(int(client.socket->closeCode()), int(QWebSocketProtocol::CloseCodePolicyViolated));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("no session"));
    QCOMPARE(m_deployment->switchboard().loggedIn(), 0);
}

void tst_TovraDeploymentSwitchboard::refusesWrongHeadersWithASealedLogon_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value"); // "-": the header is left out
    // "a1" is a marker that the test replaces with the current token of alice's first device: a
    // genuine token, but not one for bob's.
    QTest::newRow("another device's token") << QByteArray("tovra-auth-token") << QByteArray("a1");
    QTest::newRow("no token") << QByteArray("tovra-auth-token") << QByteArray("-");
    QTest::newRow("empty token") << QByteArray("tovra-auth-token") << QByteArray();
    // An existing account, but not the owner of the device named by the app id.
    QTest::newRow("another user") << QByteArray("tovra-user") << QByteArray("alice");
    QTest::newRow("signed-out platform") << QByteArray("tovra-platform") << QByteArray("Unknown");
    QTest::newRow("no network id") << QByteArray("tovra-network-id") << QByteArray("-");
    QTest::newRow("api version 1") << QByteArray("tovra-api-version") << QByteArray("1");
    QTest::newRow("negative msn") << QByteArray("tovra-last-msg-id") << QByteArray("-1");
    // Leading digits are not enough; the whole value must be a number.
    QTest::newRow("msn not a number") << QByteArray("tovra-last-msg-id") << QByteArray("1x");
    // The flag is written as the words true and false, as headersOf() does.
    QTest::newRow("legacy flag not a flag") << QByteArray("legacy-download") << QByteArray("0");
}

void tst_TovraDeploymentSwitchboard::refusesWrongHeadersWithASealedLogon()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    Headers headers = headersOf(m_b1);
    if (value == "-")
        removeHeader(&headers, header);
    else if (value == "a1")
        setHeader(
            &headers, header, m_deployment->switchboard().switchboardToken(m_a1.appId).toLatin1());
    else
        setHeader(&headers, header, value);
    RawClient client;
    QVERIFY(open(client, headers));
    QTRY_COMPARE(client.closed->count(), 1);
    // Bob's device has a session, so unlike a login without one this refusal can be sealed: one
    // Logon under his key, then the close.
    QCOMPARE(client.frames->count(), 1);
    const Frame logon = parsed(openFrame(m_sb1.get(), client.frame(0)));
    // Checked before response(), because a frame that failed to open would also read as response
    // false.
    QCOMPARE(logon.content_case(), Frame::kLogon);
    QVERIFY(!logon.logon().response());
    QCOMPARE(int(client.socket->closeCode()), int(QWebSocketProtocol::CloseCodePolicyViolated));
    QCOMPARE(m_deployment->switchboard().loggedIn(), 0);
}

void tst_TovraDeploymentSwitchboard::acceptsAndSealsForTheDevice_data()
{
    QTest::addColumn<bool>("clearIds");
    QTest::newRow("hashes") << false;
    QTest::newRow("user name and app id") << true;
}

void tst_TovraDeploymentSwitchboard::acceptsAndSealsForTheDevice()
{
    QFETCH(bool, clearIds);
    Headers headers = headersOf(m_a1);
    // The switchboard takes the plain user name and app id as well as their hashes; the outcome
    // must be the same for both rows.
    if (clearIds) {
        setHeader(&headers, "tovra-user", "alice");
        setHeader(&headers, "tovra-appid", m_a1.appId.toLatin1());
    }
    QSignalSpy accepted(&m_deployment->switchboard(), &TovraDeploymentSwitchboard::loginAccepted);
    RawClient client;
    QVERIFY(open(client, headers));
    // Logon and SyncEnd, with no messages between them, as the headers acknowledge what was
    // waiting.
    QTRY_COMPARE(client.frames->count(), 2);
    const QList<Frame> frames = framesOf(client, m_sa1.get());
    QCOMPARE(frames.at(0).content_case(), Frame::kLogon);
    QVERIFY(frames.at(0).logon().response());
    QCOMPARE(frames.at(0).logon().api_version(), 2u);
    QCOMPARE(frames.at(1).content_case(), Frame::kSyncEnd);
    // Sealed for this device: another device's session, even of the same account, cannot open it.
    QVERIFY(openFrame(m_sa2.get(), client.frame(0)).isEmpty());
    QVERIFY(openFrame(m_sb1.get(), client.frame(0)).isEmpty());
    QCOMPARE(accepted.count(), 1);
    // The signal reports the plain app id even when the client logged in with the hash.
    QCOMPARE(accepted.at(0).at(0).toString(), m_a1.appId);
    QCOMPARE(m_deployment->switchboard().loggedIn(m_a1.appId), 1);
}

void tst_TovraDeploymentSwitchboard::backlogFollowsTheAnnouncedMsn()
{
    // The MSN that the next message for bob gets. The three posts below take base, base + 1 and
    // base + 2; the one to alice takes a number of her device's own sequence, so bob's next is
    // base + 3.
    const qint64 base = m_deployment->switchboard().nextMsn(m_b1.appId);
    const QString first = post(m_a1, m_b1, "one");
    const QString second = post(m_a2, m_b1, "two");
    const QString third = post(m_a1, m_b1, "three");
    post(m_b1, m_a1, "not for bob");
    QCOMPARE(m_deployment->switchboard().nextMsn(m_b1.appId), base + 3);
    // Nothing was posted to carol's device, so its sequence has not moved.
    QCOMPARE(
        m_deployment->switchboard().nextMsn(m_c1.appId), TovraDeploymentSwitchboard::kFirstMsn);
    // Someone has opened the second on another device of bob's account: it carries that time.
    tovratest::TovraOpenAck ack;
    QVERIFY(m_deployment->mailbox().recordOpen(second, QStringLiteral("bob"),
        m_deployment->device(m_b1.appId)->appIdHash, 1800000100, 0, &ack));

    {
        RawClient client;
        // Announcing the MSN before these acknowledges what earlier tests left waiting.
        QVERIFY(open(client, headersOf(m_b1, base - 1)));
        // Logon, the three messages and SyncEnd.
        QTRY_COMPARE(client.frames->count(), 5);
        const QList<Frame> frames = framesOf(client, m_sb1.get());
        QCOMPARE(frames.at(0).content_case(), Frame::kLogon);
        const QStringList ids { first, second, third };
        const QList<QByteArray> bodies { "one", "two", "three" };
        // All three messages show "alice" as the sender; the app id hash is what tells her two
        // devices apart.
        const QList<const DeviceAccount *> senders { &m_a1, &m_a2, &m_a1 };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(frames.at(i + 1).content_case(), Frame::kDownloadMessage);
            const Frame::DownloadMessage &d = frames.at(i + 1).download_message();
            QCOMPARE(QString::fromStdString(d.message_id()), ids.at(i));
            QCOMPARE(d.seq_number(), base + i);
            QCOMPARE(pushedPacket(d), bodies.at(i));
            QCOMPARE(QString::fromStdString(d.from_uname()), QStringLiteral("alice"));
            QCOMPARE(QString::fromStdString(d.from_appid()),
                m_deployment->device(senders.at(i)->appId)->appIdHash);
            QCOMPARE(QString::fromStdString(d.vgroup_id()), QStringLiteral("vg-1"));
            QCOMPARE(d.message_type(), 1000);
            QCOMPARE(d.micro_secs(), 250);
            QVERIFY(d.timestamp() > 1800000000);
            // The second message alone was opened, at the time given to recordOpen(); the others
            // carry 0.
            QCOMPARE(d.read_timestamp(), i == 1 ? 1800000100 : 0);
            QVERIFY(!d.has_key_type());
        }
        QCOMPARE(frames.at(4).content_case(), Frame::kSyncEnd);
    }

    // Announcing the second's MSN acknowledges the first two: only the third comes again.
    RawClient again;
    // With base 10 the messages are 10, 11 and 12. Announcing 11 leaves 12, so the client gets
    // Logon, that message and SyncEnd.
    QVERIFY(open(again, headersOf(m_b1, base + 1)));
    QTRY_COMPARE(again.frames->count(), 3);
    const QList<Frame> frames = framesOf(again, m_sb1.get());
    QCOMPARE(frames.at(1).download_message().seq_number(), base + 2);
    QCOMPARE(frames.at(2).content_case(), Frame::kSyncEnd);
    // The acknowledged messages have left the queue itself, not just this login's backlog.
    QCOMPARE(m_deployment->waiting(m_b1.appId), QStringList { third });
}

void tst_TovraDeploymentSwitchboard::livePostsArePushedInMsnOrder()
{
    RawClient bob, alice;
    QVERIFY(open(bob, headersOf(m_b1)));
    QVERIFY(open(alice, headersOf(m_a2)));
    // Both logins must be complete before the posts, or the messages could arrive as backlog
    // instead of live pushes.
    QTRY_COMPARE(bob.frames->count(), 2); // Logon, sync_end
    QTRY_COMPARE(alice.frames->count(), 2);
    const QString first = post(m_a1, m_b1, "live one");
    const QString second = post(m_a1, m_b1, "live two");
    QTRY_COMPARE(bob.frames->count(), 4);
    const QList<Frame> frames = framesOf(bob, m_sb1.get());
    QCOMPARE(QString::fromStdString(frames.at(2).download_message().message_id()), first);
    QCOMPARE(QString::fromStdString(frames.at(3).download_message().message_id()), second);
    QCOMPARE(frames.at(3).download_message().seq_number(),
        frames.at(2).download_message().seq_number() + 1);
    // Nothing reached the device the messages were not posted to.
    QVERIFY(settle(alice));
    QCOMPARE(alice.frames->count(), 2);
}

void tst_TovraDeploymentSwitchboard::legacyClientsOnlyHearOfMessages()
{
    // Earlier tests may have left messages for bob, so the later check compares against this
    // count.
    const int waitingBefore = m_deployment->waiting(m_b1.appId).size();
    post(m_a1, m_b1, "waiting");
    RawClient client;
    QVERIFY(open(client, headersOf(m_b1, 0, true)));
    // Logon and a single NewMessage: a legacy login gets neither the messages themselves nor a
    // SyncEnd.
    QTRY_COMPARE(client.frames->count(), 2);
    post(m_a1, m_b1, "live");
    QTRY_COMPARE(client.frames->count(), 3);
    const QList<Frame> frames = framesOf(client, m_sb1.get());
    QVERIFY(frames.at(0).logon().response());
    QCOMPARE(frames.at(1).content_case(), Frame::kNewMessage);
    QCOMPARE(frames.at(2).content_case(), Frame::kNewMessage);
    // Still waiting for the HTTP download.
    QCOMPARE(m_deployment->waiting(m_b1.appId).size(), waitingBefore + 2);

    // With nothing waiting a legacy login gets the Logon alone.
    QVERIFY(m_deployment->waiting(m_a2.appId).isEmpty());
    RawClient empty;
    QVERIFY(open(empty, headersOf(m_a2, 0, true)));
    // Waits for the Logon, then settles and counts again, so that a late second frame would be
    // noticed.
    QTRY_COMPARE(empty.frames->count(), 1);
    QVERIFY(settle(empty));
    QCOMPARE(empty.frames->count(), 1);
}

void tst_TovraDeploymentSwitchboard::freshSignInKicksTheChannel()
{
    // Read before the new sign-in, which gives the device another token.
    const QByteArray oldToken = m_deployment->switchboard().switchboardToken(m_b1.appId).toLatin1();
    RawClient old;
    QVERIFY(open(old, headersOf(m_b1)));
    QTRY_COMPARE(old.frames->count(), 2);
    RawClient other; // another device of another account stays
    QVERIFY(open(other, headersOf(m_a1)));
    QTRY_COMPARE(other.frames->count(), 2);

    int status = 0;
    // Same device, new session: m_sb1 keeps the old key, which is still needed to open the kick.
    SessionPtr elsewhere(m_deployment->signIn(m_b1, &status));
    QVERIFY(elsewhere);
    QTRY_COMPARE(old.closed->count(), 1);
    // Logon, SyncEnd and the kick.
    QCOMPARE(old.frames->count(), 3);
    // Sealed under the key the old session holds.
    const Frame kick = parsed(openFrame(m_sb1.get(), old.frame(2)));
    QCOMPARE(kick.content_case(), Frame::kKickUser);
    QCOMPARE(kick.kick_user().code(), Frame::KickUser::UNKNOWN);
    // The kick frame carries the reason in base64, while the close reason further down is the
    // plain text.
    QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(kick.kick_user().reason())),
        QByteArray(TovraDeploymentSwitchboard::kSignedInElsewhere));
    QCOMPARE(int(old.socket->closeCode()), int(QWebSocketProtocol::CloseCodeNormal));
    QCOMPARE(
        old.socket->closeReason(), QLatin1String(TovraDeploymentSwitchboard::kSignedInElsewhere));
    QVERIFY(settle(other));
    QCOMPARE(other.frames->count(), 2);
    QCOMPARE(m_deployment->switchboard().loggedIn(m_a1.appId), 1);

    // The old token no longer logs in; the new session's does, under the new key.
    Headers stale = headersOf(m_b1);
    // Index 2 is the token in the list headersOf() builds. The headers now hold the new token, and
    // the old one is put back to be refused.
    QVERIFY(stale.at(2).second != oldToken);
    setHeader(&stale, "tovra-auth-token", oldToken);
    RawClient refused;
    QVERIFY(open(refused, stale));
    QTRY_COMPARE(refused.closed->count(), 1);
    QVERIFY(!parsed(openFrame(elsewhere.get(), refused.frame(0))).logon().response());
    RawClient fresh;
    QVERIFY(open(fresh, headersOf(m_b1)));
    QTRY_COMPARE(fresh.frames->count(), 2);
    QVERIFY(parsed(openFrame(elsewhere.get(), fresh.frame(0))).logon().response());
    QVERIFY(openFrame(m_sb1.get(), fresh.frame(0)).isEmpty());
    // Later tests read bob's frames with m_sb1, so it has to become the session whose key is now
    // in use.
    m_sb1 = std::move(elsewhere);
}

void tst_TovraDeploymentSwitchboard::reloginReKeysTheChannel()
{
    RawClient client;
    QVERIFY(open(client, headersOf(m_b1)));
    QTRY_COMPARE(client.frames->count(), 2);
    // A relogin brings a new session key to both sides; the channel stays.
    const QByteArray key = tvc::serialisedRandomKey();
    // The client's session and the server's account must both hold the new key before the post.
    // With one side left on the old key, the pushed frame would not open.
    tvc::adoptServerSessionKey(m_sb1.get(), key);
    m_deployment->accounts().setSessionKey(m_b1.appId, key);
    // With true the sign-in counts as a relogin and the open channel stays, unlike the fresh
    // sign-in, which kicks it.
    m_deployment->switchboard().signedIn(m_b1.appId, true);
    post(m_a1, m_b1, "after relogin");
    QTRY_COMPARE(client.frames->count(), 3);
    QCOMPARE(client.closed->count(), 0);
    const Frame frame = parsed(openFrame(m_sb1.get(), client.frame(2)));
    QCOMPARE(pushedPacket(frame.download_message()), QByteArray("after relogin"));
}

void tst_TovraDeploymentSwitchboard::readMarksReachTheOtherDevicesOfTheAccount()
{
    RawClient a1, a2, b1;
    QVERIFY(open(a1, headersOf(m_a1)));
    QVERIFY(open(a2, headersOf(m_a2)));
    QVERIFY(open(b1, headersOf(m_b1)));
    for (RawClient *c : { &a1, &a2, &b1 })
        QTRY_COMPARE(c->frames->count(), 2);
    // Counts the frames the switchboard could open. The first frame sent below is sealed with
    // another device's key and goes ahead of the good one on the same socket, so once the good one
    // has been passed on, a count of 1 shows that the first was dropped.
    QSignalSpy received(&m_deployment->switchboard(), &TovraDeploymentSwitchboard::frameReceived);

    // A frame that does not open under the device's key is dropped.
    a1.socket->sendBinaryMessage(sealFrame(m_sa2.get(), QByteArray("\x12\x00", 2)));
    Frame sync;
    Frame::Vgroup *vgroup = sync.mutable_device_sync()->add_vgroup();
    vgroup->set_vgroup_id("vg-7");
    vgroup->set_secs(1800000000);
    vgroup->set_micro_secs(5);
    vgroup->set_read_time(1800000001);
    QByteArray plain;
    QVERIFY(TovraWire::toByteArray(sync, &plain));
    a1.socket->sendBinaryMessage(sealFrame(m_sa1.get(), plain));

    QTRY_COMPARE(a2.frames->count(), 3);
    const Frame passed = parsed(openFrame(m_sa2.get(), a2.frame(2)));
    QCOMPARE(passed.device_sync().vgroup_size(), 1);
    QCOMPARE(passed.device_sync().vgroup(0).vgroup_id(), std::string("vg-7"));
    QCOMPARE(passed.device_sync().vgroup(0).read_time(), 1800000001u);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), m_a1.appId);
    // The signal carries the opened bytes, exactly as they were before sealing.
    QCOMPARE(received.at(0).at(1).toByteArray(), plain);
    // Both sockets are settled first, so that the unchanged counts below are final.
    QVERIFY(settle(a1) && settle(b1));
    QCOMPARE(a1.frames->count(), 2); // not echoed
    QCOMPARE(b1.frames->count(), 2); // another account
}

void tst_TovraDeploymentSwitchboard::controlsDropCloseAndHold()
{
    TovraDeploymentSwitchboard &switchboard = m_deployment->switchboard();
    RawClient dropped, closed;
    QVERIFY(open(dropped, headersOf(m_b1)));
    QVERIFY(open(closed, headersOf(m_a1)));
    QTRY_COMPARE(switchboard.loggedIn(), 2);

    // A drop ends the connection without a close handshake, as a lost network does.
    switchboard.dropConnections(m_b1.appId);
    QTRY_COMPARE(dropped.closed->count(), 1);
    // No close frame: no reason, and the socket reports the peer's hang-up.
    QVERIFY(dropped.socket->closeReason().isEmpty());
    QCOMPARE(dropped.socket->error(), QAbstractSocket::RemoteHostClosedError);
    QCOMPARE(switchboard.loggedIn(m_b1.appId), 0);
    // The MSN that the message posted next will get; the last login of this test announces the one
    // before it to receive exactly that message.
    const qint64 away = switchboard.nextMsn(m_b1.appId);
    post(m_a1, m_b1, "while away"); // queued, pushed to nobody

    switchboard.closeConnections(m_a1.appId, QWebSocketProtocol::CloseCodeGoingAway, "bye");
    QTRY_COMPARE(closed.closed->count(), 1);
    QCOMPARE(int(closed.socket->closeCode()), int(QWebSocketProtocol::CloseCodeGoingAway));
    QCOMPARE(closed.socket->closeReason(), QStringLiteral("bye"));
    // Both channels must be gone before the hold is tested, as the check further down expects no
    // login at all.
    QTRY_COMPARE(switchboard.loggedIn(), 0);

    // Held: the login is accepted but no Logon (nor backlog) comes.
    switchboard.setHoldLogon(true);
    QSignalSpy accepted(&switchboard, &TovraDeploymentSwitchboard::loginAccepted);
    RawClient held;
    // These default headers announce the MSN of the message posted above, yet the later login
    // still receives it: a held login acknowledges nothing.
    QVERIFY(open(held, headersOf(m_b1)));
    QTRY_COMPARE(accepted.count(), 1);
    QVERIFY(settle(held));
    QCOMPARE(held.frames->count(), 0);
    // loginAccepted was emitted, but a held channel does not count as logged in, so pushes pass it
    // by.
    QCOMPARE(switchboard.loggedIn(), 0);
    // Applies to logins from here on; the held client is not sent its Logon afterwards, as the
    // last check shows.
    switchboard.setHoldLogon(false);

    // A frame the test pushes arrives sealed.
    RawClient pushed;
    QVERIFY(open(pushed, headersOf(m_b1, away - 1)));
    QTRY_COMPARE(pushed.frames->count(), 3); // Logon, the queued message, sync_end
    Frame alert;
    alert.mutable_alert()->set_text("hello");
    QByteArray plain;
    QVERIFY(TovraWire::toByteArray(alert, &plain));
    // Takes the plain frame; the switchboard seals it with the key of the device's session.
    switchboard.pushFrame(m_b1.appId, plain);
    QTRY_COMPARE(pushed.frames->count(), 4);
    QCOMPARE(parsed(openFrame(m_sb1.get(), pushed.frame(3))).alert().text(), std::string("hello"));
    QCOMPARE(held.frames->count(), 0); // not logged in: nothing pushed
}

// Runs the tests under a QCoreApplication, which gives the sockets their event loop without
// needing a display.
QTEST_GUILESS_MAIN(tst_TovraDeploymentSwitchboard)
#include "tst_TovraDeploymentSwitchboard.moc"
