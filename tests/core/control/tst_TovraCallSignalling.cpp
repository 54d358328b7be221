// The message side of the call manager on Alice's device: received call messages built in memory
// as the commit worker hands them over (the call's entry in the conversation, summaries taking the
// start entry's place, silent rings that never stay, old clients left alone), and what sending does
// to the call's entry. Sends go to a recording message service; the media session is a fake.

#include "CallTestSupport.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"

#include <QSignalSpy>
#include <QTest>

using namespace TransportTest;
using CallTest::RecordingMessageApi;
using TovraCore::TovraAudioVideoControlMgr;
using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraUser;
using tovratest::World;

namespace {

// The length is passed explicitly, because serialized bytes may hold zeros at which a plain C
// string would be cut off.
QByteArray serialized(const MessageBody &body)
{
    const std::string bytes = body.SerializeAsString();
    return QByteArray(bytes.data(), int(bytes.size()));
}

// Builds a call start whose version decides whether onRecv() takes it: in these tests 2 is taken,
// while 0, 1 and 3 are refused. A version of 0 leaves the field unset instead of writing a zero,
// so it stands for a sender that does not fill it in.
MessageBody callStart(qint64 version = 2)
{
    MessageBody body;
    auto *start = body.mutable_callmessage()->mutable_startinfo();
    start->set_status(MessageBody_CallMessage_CallStatus_START);
    start->set_eventid("ev-1");
    start->set_meetingkey("key");
    start->set_hostip("uri");
    if (version > 0)
        start->set_version(quint64(version));
    return body;
}

// The status is a plain enum number that is cast without a check; the tests here pass 1 for an
// ended call and 2 for a missed one. The msgId is that of the call start the summary refers to,
// not the summary's own id.
MessageBody summary(int status, const QString &msgId, qint64 duration)
{
    MessageBody body;
    auto *s = body.mutable_callmessage()->mutable_summary();
    s->set_status(MessageBody_CallMessage_CallStatus(status));
    s->set_msgid(msgId.toStdString());
    s->set_callduration(quint64(duration));
    return body;
}

// Carries nothing but the id of the call start it refers to.
MessageBody silentRing(const QString &msgId)
{
    MessageBody body;
    body.mutable_callmessage()->mutable_synccall()->set_msgid(msgId.toStdString());
    return body;
}

} // namespace

// Drives one call manager from two sides: onRecv() gets messages built by received(), and
// recvCallMessage() puts the manager straight into a ringing state. The runtime, the users and the
// two conversations are made once and shared, so entries of earlier tests stay in the
// conversations; the tests therefore look messages up by id and do not count them. The manager and
// its media session are new for each test, which starts it at READY.
class tst_TovraCallSignalling : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void acceptsOnlyCallMessages_data();
    void acceptsOnlyCallMessages();
    void callStartIsDescribed_data();
    void callStartIsDescribed();
    void oldClientsCallStartIsLeftAlone();
    void unusableMessagesAreRefused_data();
    void unusableMessagesAreRefused();
    void summaryTakesOverTheStartEntry_data();
    void summaryTakesOverTheStartEntry();
    void summaryWithoutStartIsDroppedButHeard_data();
    void summaryWithoutStartIsDroppedButHeard();
    void silentRingNeverStays_data();
    void silentRingNeverStays();
    void sentSummaryUpdatesTheStartEntry();
    void calleesMissedCallReadsFromTheCallersSide_data();
    void calleesMissedCallReadsFromTheCallersSide();
    void startEntryWithoutStoredStartTakesTheText();

private:
    // Data columns carry this as an int, since the enum is not declared to Qt's meta-type system;
    // the tests cast it back with From(from).
    enum From { FromBob, FromSelf };
    // A received call message as decoding leaves it; for an own message with its outgoing copy.
    TovraInbox *received(const MessageBody &body, From from, TovraConvo *convo,
        TovraOutbox **copy = nullptr, qint32 timestamp = 0);
    // A message already in the conversation.
    TovraMessage *stored(
        const MessageBody &body, qint32 type, TovraConvo *convo, qint32 timestamp, qint32 readTime);
    // Gives an id not used before in this run, whatever the prefix.
    QString nextId(const char *prefix);

    World m_world;
    RecordingMessageApi *m_messages = nullptr; // owned by the runtime
    CallTest::InitCallTaskApi *m_tasks = nullptr; // owned by the runtime
    DeviceAccount m_bobAccount, m_carolAccount;
    // These five records are looked up once in initTestCase() and are only borrowed here; no
    // cleanup in this class deletes them.
    TovraUser *m_self = nullptr;
    TovraUser *m_bob = nullptr;
    TovraUser *m_carol = nullptr;
    TovraConvo *m_oneToOne = nullptr;
    TovraConvo *m_group = nullptr;
    // The manager keeps a plain pointer to the session, so the manager is reset first wherever
    // both go.
    std::unique_ptr<FakeAudioVideoSession> m_session;
    std::unique_ptr<TovraAudioVideoControlMgr> m_mgr;
    QList<TovraInbox *> m_received; // released after each test, as the commit worker does
};

// Sets up the world on Alice's device with Bob and Carol as contacts. The message factory has to
// be in place before the runtime is set up, since it is what fills m_messages, which init() uses
// without a check.
void tst_TovraCallSignalling::initTestCase()
{
    m_world.messageFactory = [this] {
        m_messages = new RecordingMessageApi;
        return m_messages;
    };
    QVERIFY(m_world.setUpRuntime(
        QStringLiteral("tst_TovraCallSignalling"), [this](TovraTestRuntimeHost &runtime) {
            // The runtime gets no call manager of its own; the one under test is made by init(),
            // so no second manager reacts to the messages.
            runtime.on_createAudioVideoControlMgr = [] { return nullptr; };
            CallTest::useInitCallTasks(runtime, &m_tasks);
        }));
    QVERIFY(
        m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), false, &m_bobAccount));
    QVERIFY(m_world.addDevice(
        QStringLiteral("carol"), QStringLiteral("sid-c1"), false, &m_carolAccount));
    // The self user and the contacts below have to be Alice's records, so her device is chosen
    // after the other two were added.
    m_world.useAlice();
    m_self = TovraUser::getSelfUser();
    m_bob = World::contact(QStringLiteral("bob"));
    m_carol = World::contact(QStringLiteral("carol"));
    QVERIFY(m_self && m_bob && m_carol);
    m_oneToOne = World::conversation({ m_bob }, TovraConvo::OneToOne);
    m_group = World::conversation({ m_bob, m_carol }, TovraConvo::Group);
    QVERIFY(m_oneToOne && m_group);
}

void tst_TovraCallSignalling::cleanupTestCase()
{
    m_messages->clear();
    m_mgr.reset();
    m_session.reset();
    m_world.tearDown();
}

// Clears the recorded sends first, so that a test can address its own from index 0. The timer
// intervals stay at the manager's defaults; the one test that needs a short ring time sets it
// itself.
void tst_TovraCallSignalling::init()
{
    m_world.useAlice();
    m_messages->clear();
    m_session = std::make_unique<FakeAudioVideoSession>();
    m_session->finishOnStop = true;
    m_mgr = std::make_unique<TovraAudioVideoControlMgr>();
    m_mgr->setSessionManager(m_session.get());
}

// The manager goes first, then the session it points to, and the received messages last, when no
// manager is left that could still work on them.
void tst_TovraCallSignalling::cleanup()
{
    m_mgr.reset();
    m_session.reset();
    // Objects given to deleteLater() are deleted here rather than during a later test, because no
    // event loop may run in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // qAsConst keeps the loop from detaching, and so copying, the list.
    for (TovraInbox *message : qAsConst(m_received)) {
        // Called for Bob's messages too, which carry no outgoing copy; for an own message it has
        // to come before the message itself is given up.
        message->releaseConvertedOutbox();
        message->reap();
    }
    m_received.clear();
}

QString tst_TovraCallSignalling::nextId(const char *prefix)
{
    static int next = 0;
    // The counter is shared by all prefixes and padded to 24 digits: if the third id asked for has
    // the prefix "in", it is "in" followed by 23 zeros and a 3.
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++next, 24, 10, QLatin1Char('0'));
}

// Builds the message without adding it to the conversation, so that onRecv() sees it before it has
// an entry. A timestamp of 0 means the world's current time. The copy argument is written only for
// an own message, so callers start it at null and can tell the two cases apart by it.
TovraInbox *tst_TovraCallSignalling::received(
    const MessageBody &body, From from, TovraConvo *convo, TovraOutbox **copy, qint32 timestamp)
{
    TovraUser *sender = from == FromSelf ? m_self : m_bob;
    const QString msgId = nextId("in");
    const qint32 time = timestamp ? timestamp : qint32(m_world.clockNow);
    auto *message = new TovraInbox(TovraMessage::Downloaded, true, msgId, convo->vGroupID, 7000, 0,
        time, 0, QString(32, QLatin1Char('d')), sender->userIdHash(), 0);
    // The class, the parsed body and the raw bytes are filled in by hand here; body and bodyData
    // come from the same message and must agree.
    message->msgClass = TovraMessage::messageClassForType(7000);
    message->body = std::make_unique<MessageBody>(body);
    message->bodyData = serialized(body);
    if (from == FromSelf) {
        message->synced = true;
        // The outgoing copy has the same id, time and conversation as the received message, so
        // both stand for one message sent from another of Alice's devices.
        auto *outbox = new TovraOutbox(TovraMessage::Converted, time, 0, 7000, QByteArray(32, 'k'),
            msgId, 0, 0, sender->userIdHash(), QString(32, QLatin1Char('d')), 0);
        outbox->synced = true;
        outbox->vGroupID = convo->vGroupID;
        outbox->assignServerID(msgId, time, 0);
        message->convertedOutbox = outbox;
        if (copy)
            *copy = outbox;
    }
    // Keeps the message alive until cleanup(), since the manager hears of it through a queue after
    // onRecv() has returned.
    m_received.append(message);
    return message;
}

// Puts a message from Bob into the conversation and saves it. Unlike received(), it does not add
// it to m_received, so cleanup() leaves it alone. A readTime of 0 means unread; the constructor
// takes the read time before the timestamp, and both are qint32, so a swap would compile
// unnoticed.
TovraMessage *tst_TovraCallSignalling::stored(
    const MessageBody &body, qint32 type, TovraConvo *convo, qint32 timestamp, qint32 readTime)
{
    auto *message = new TovraInbox(TovraMessage::Downloaded, true, nextId("st"), convo->vGroupID,
        type, readTime, timestamp, 0, QString(32, QLatin1Char('e')), m_bob->userIdHash(), 0);
    message->msgClass = TovraMessage::messageClassForType(type);
    message->bodyData = serialized(body);
    message->vGroupID = convo->vGroupID;
    message->isRead = readTime != 0;
    convo->updateFromMessage(message);
    message->dirty = true;
    message->Save();
    return message;
}

// ---- Receiving --------------------------------------------------------------------------------

void tst_TovraCallSignalling::acceptsOnlyCallMessages_data()
{
    // The conversation types are 0 for one-to-one, 1 for a room and 2 for a group. Type 7000 is
    // accepted in all three, and the other message types in the rows are refused.
    QTest::addColumn<int>("convoType");
    QTest::addColumn<int>("msgType");
    QTest::addColumn<bool>("sentBySelf");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("call, one-to-one") << 0 << 7000 << false << true;
    QTest::newRow("call, room, own device") << 1 << 7000 << true << true;
    QTest::newRow("call, group") << 2 << 7000 << false << true;
    QTest::newRow("text") << 0 << 1000 << false << false;
    QTest::newRow("verification") << 0 << 3000 << false << false;
    QTest::newRow("room control") << 1 << 4001 << false << false;
}

void tst_TovraCallSignalling::acceptsOnlyCallMessages()
{
    QFETCH(int, convoType);
    QFETCH(int, msgType);
    QFETCH(bool, sentBySelf);
    QFETCH(bool, accepted);
    QCOMPARE(m_mgr->acceptsMessage(convoType, msgType, sentBySelf), accepted);
}

// The text depends on the sender and on the kind of conversation: the same start body reads
// differently for Bob, for Alice's own device and in the group.
void tst_TovraCallSignalling::callStartIsDescribed_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rings");
    QTest::newRow("from the peer") << int(FromBob) << false << "Incoming Call" << true;
    // Alice's other device placed it: her entry here reads as hers, and nothing rings.
    QTest::newRow("from an own device") << int(FromSelf) << false << "Outgoing Call" << false;
    QTest::newRow("in a group") << int(FromBob) << true << "Meeting Started" << true;
}

void tst_TovraCallSignalling::callStartIsDescribed()
{
    QFETCH(int, from);
    QFETCH(bool, group);
    QFETCH(QString, text);
    QFETCH(bool, rings);
    TovraOutbox *copy = nullptr;
    // The copy stays null for Bob's messages, so its text is checked only in the row where Alice's
    // own device is the sender.
    TovraInbox *message = received(callStart(), From(from), group ? m_group : m_oneToOne, &copy);
    QVERIFY(m_mgr->onRecv(message));
    QCOMPARE(message->bodyText, text);
    QVERIFY(!message->deleted);
    if (copy)
        QCOMPARE(copy->bodyText, text);
    // The state machine hears of it through its queue.
    QCOMPARE(m_mgr->state(), TovraCore::READY);
    // In the row that does not ring, this passes at once because the state is already READY. The
    // processEvents() and the second comparison below are what show that the queued message was
    // handled without a ring.
    QTRY_COMPARE(m_mgr->state(), rings ? TovraCore::RINGING : TovraCore::READY);
    QCoreApplication::processEvents();
    QCOMPARE(m_mgr->state(), rings ? TovraCore::RINGING : TovraCore::READY);
    if (rings)
        QCOMPARE(m_mgr->startMsgId(), message->getMsgID()); // a call start refers to itself
}

// The version has to match exactly: besides the unset and the lower version, a higher one is
// refused as well. Refusal means that onRecv() returns false, the stored text stays and nothing
// rings.
void tst_TovraCallSignalling::oldClientsCallStartIsLeftAlone()
{
    for (const qint64 version : { qint64(0), qint64(1), qint64(3) }) {
        TovraInbox *message = received(callStart(version), FromBob, m_oneToOne);
        message->bodyText = QStringLiteral("as stored");
        QVERIFY(!m_mgr->onRecv(message));
        QCOMPARE(message->bodyText, QStringLiteral("as stored"));
        // Gives a wrongly queued message its chance to reach the state machine; without this the
        // READY check would pass even if one were waiting.
        QCoreApplication::processEvents();
        QCOMPARE(m_mgr->state(), TovraCore::READY);
    }
}

// Each row spoils one property of an otherwise good call start, so a refusal can be put down to
// that property alone.
void tst_TovraCallSignalling::unusableMessagesAreRefused_data()
{
    QTest::addColumn<QString>("flaw");
    QTest::newRow("not a call type") << "type";
    QTest::newRow("not a call body") << "body";
    QTest::newRow("unknown sender") << "sender";
    QTest::newRow("unknown conversation") << "convo";
}

void tst_TovraCallSignalling::unusableMessagesAreRefused()
{
    QFETCH(QString, flaw);
    MessageBody body = callStart();
    // The body has to be changed before received() copies and serializes it; the other flaws are
    // put into the finished message.
    if (flaw == QLatin1String("body")) {
        body.Clear();
        body.mutable_text()->set_text("hello");
    }
    TovraInbox *message = received(body, FromBob, m_oneToOne);
    if (flaw == QLatin1String("type"))
        message->type = 1000;
    // Both the resolved sender and the id are replaced, so the sender can be found neither through
    // the pointer nor by looking up the id.
    if (flaw == QLatin1String("sender")) {
        message->senderUser = nullptr;
        message->senderUserID = QString(64, QLatin1Char('f'));
    }
    if (flaw == QLatin1String("convo"))
        message->vGroupID = QStringLiteral("X-not-a-conversation");
    message->bodyText = QStringLiteral("as stored");
    // A refused message is left as it was: its text is kept and it is not marked deleted, unlike
    // the summary without a start, which is accepted and then dropped.
    QVERIFY(!m_mgr->onRecv(message));
    QCOMPARE(message->bodyText, QStringLiteral("as stored"));
    QVERIFY(!message->deleted);
    QCoreApplication::processEvents();
    QCOMPARE(m_mgr->state(), TovraCore::READY);
}

// All rows use status 1. The duration separates an ended call (42) from one cancelled before an
// answer (0), and the group turns the wording into that of a meeting.
void tst_TovraCallSignalling::summaryTakesOverTheStartEntry_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("text");
    QTest::newRow("call ended") << false << qint64(42) << "Call Ended";
    QTest::newRow("cancelled before an answer") << false << qint64(0) << "Call Cancelled";
    QTest::newRow("meeting") << true << qint64(42) << "Meeting Ended";
}

// The summary inherits the start's place. With the clock at T, the start is stamped T - 100 and
// read at T - 90, and the summary arrives stamped T; afterwards the summary must carry T - 100 and
// T - 90, or the entry would jump to the end of the conversation and count as unread.
void tst_TovraCallSignalling::summaryTakesOverTheStartEntry()
{
    QFETCH(bool, group);
    QFETCH(qint64, duration);
    QFETCH(QString, text);
    TovraConvo *convo = group ? m_group : m_oneToOne;
    const qint32 startTime = qint32(m_world.clockNow) - 100;
    const qint32 readTime = qint32(m_world.clockNow) - 90;
    TovraMessage *start = stored(callStart(), 7000, convo, startTime, readTime);
    const QString startId = start->getMsgID();
    // The call rings here, so that its end is heard too.
    m_mgr->recvCallMessage(
        start->bodyData, convo->vGroupID, m_bob->userIdHash(), long(m_world.clockNow), startId);
    // recvCallMessage() acts at once, so no waiting is needed here; the end of the call goes
    // through onRecv() and its queue, which is why the last check of this test waits.
    QCOMPARE(m_mgr->state(), TovraCore::RINGING);

    TovraInbox *message = received(summary(1, startId, duration), FromBob, convo);
    QVERIFY(m_mgr->onRecv(message));
    // One entry for the call: at the start's place, from its sender, read, with the new text.
    QVERIFY(!convo->findMessage(startId));
    // Unlisted, the start entry has no other owner: it goes to the delayed reaping.
    QVERIFY(start->reapTime != 0);
    QVERIFY(!message->deleted);
    QCOMPARE(message->bodyText, text);
    QCOMPARE(message->timestamp, startTime);
    QCOMPARE(message->senderUserID, m_bob->userIdHash());
    QVERIFY(message->isRead);
    QCOMPARE(message->readTimestamp, readTime);
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
}

// In both rows no call start is stored under the id the summary refers to: the id belongs either
// to no message or to a text.
void tst_TovraCallSignalling::summaryWithoutStartIsDroppedButHeard_data()
{
    QTest::addColumn<QString>("stand");
    QTest::newRow("start deleted meanwhile") << "none";
    // A summary must not remove a message that is not a call start.
    QTest::newRow("id of a text message") << "text";
}

void tst_TovraCallSignalling::summaryWithoutStartIsDroppedButHeard()
{
    QFETCH(QString, stand);
    // No message is ever stored under this id; the text row replaces it with the id of a real
    // message.
    QString refersTo = nextId("gone");
    TovraMessage *text = nullptr;
    if (stand == QLatin1String("text")) {
        MessageBody body;
        body.mutable_text()->set_text("hello");
        text = stored(body, 1000, m_oneToOne, qint32(m_world.clockNow) - 50, 0);
        refersTo = text->getMsgID();
    }
    // The ring is started directly with the id under test, so the manager knows the call although
    // the conversation holds no start entry for it.
    m_mgr->recvCallMessage(serialized(callStart()), m_oneToOne->vGroupID, m_bob->userIdHash(),
        long(m_world.clockNow), refersTo);
    QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    TovraOutbox *copy = nullptr;
    TovraInbox *message = received(summary(2, refersTo, 0), FromBob, m_oneToOne, &copy);
    // A true result means the message was handled, not that it is kept: the same call marks it
    // deleted.
    QVERIFY(m_mgr->onRecv(message));
    QVERIFY(message->deleted);
    if (text) {
        QCOMPARE(m_oneToOne->findMessage(refersTo), text);
        QVERIFY(!text->deleted);
    }
    // The missed call still stops the ringing.
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
}

void tst_TovraCallSignalling::silentRingNeverStays_data()
{
    QTest::addColumn<int>("from");
    QTest::newRow("from the peer") << int(FromBob);
    QTest::newRow("from an own device") << int(FromSelf);
}

// The id refers to no call, and no call is under way, so the message has to go even when there is
// nothing to stop. For an own message the outgoing copy must be marked deleted too, or the ring
// would stay through that copy.
void tst_TovraCallSignalling::silentRingNeverStays()
{
    QFETCH(int, from);
    TovraOutbox *copy = nullptr;
    TovraInbox *message = received(silentRing(nextId("any")), From(from), m_oneToOne, &copy);
    QVERIFY(m_mgr->onRecv(message));
    QVERIFY(message->deleted);
    if (from == FromSelf) {
        QVERIFY(copy);
        QVERIFY(copy->deleted);
    }
}

// ---- Sending ----------------------------------------------------------------------------------

void tst_TovraCallSignalling::sentSummaryUpdatesTheStartEntry()
{
    // The start is stored first so that declining finds an entry under the call's id to rewrite.
    TovraMessage *start = stored(callStart(), 7000, m_oneToOne, qint32(m_world.clockNow), 0);
    start->bodyText = QStringLiteral("Incoming Call");
    const QByteArray startBody = start->bodyData;
    m_mgr->recvCallMessage(startBody, m_oneToOne->vGroupID, m_bob->userIdHash(),
        long(m_world.clockNow), start->getMsgID());
    QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    m_mgr->declineIncomingCall();
    // Declining sends two messages in this order: the silent ring (4) at index 0 and the declined
    // summary (3) at index 1. The indexes below rely on it.
    QCOMPARE(m_messages->kinds(), QList<int>({ 4, 3 }));
    // The silent ring leaves the entry alone; the declined summary rewrites it.
    QCOMPARE(start->bodyText, QStringLiteral("Call Declined"));
    // The entry takes over the very bytes that were sent, not just the new text.
    QCOMPARE(start->bodyData, m_messages->sends.at(1).body);
    // The summary's own record keeps what it had once its send completed.
    TovraOutbox *own = m_messages->sends.at(1).context->compose->outbox();
    QVERIFY(own);
    const QString ownText = own->bodyText;
    // The sends complete in reverse order, the summary before the silent ring, and processEvents()
    // then runs what the completions queued, so the text is compared after all of it.
    m_messages->complete(1, true);
    m_messages->complete(0, true);
    QCoreApplication::processEvents();
    QCOMPARE(own->bodyText, ownText);
}

// Both rows are about a missed call, and the wording depends on who placed it: a call from Bob
// reads as missed, Alice's own as not answered.
void tst_TovraCallSignalling::calleesMissedCallReadsFromTheCallersSide_data()
{
    QTest::addColumn<bool>("ownCall");
    QTest::addColumn<QString>("text");
    QTest::newRow("the callee's ring time ran out here") << false << "Call Missed";
    QTest::newRow("the callee's summary reaches the caller") << true << "Call Not Answered";
}

void tst_TovraCallSignalling::calleesMissedCallReadsFromTheCallersSide()
{
    QFETCH(bool, ownCall);
    QFETCH(QString, text);
    TovraMessage *start = stored(callStart(), 7000, m_oneToOne, qint32(m_world.clockNow), 0);
    const QString startId = start->getMsgID();
    if (ownCall) {
        // stored() makes every entry Bob's, so the sender is changed to Alice to turn the start
        // into a call of her own. This row needs no ringing and ends after the text check.
        start->setSender(m_self->userIdHash(), start->senderAppID);
        TovraInbox *message = received(summary(2, startId, 0), FromBob, m_oneToOne);
        QVERIFY(m_mgr->onRecv(message));
        QCOMPARE(message->bodyText, text);
        return;
    }
    // The second interval is the ring time, here 50 ms, and it has to be set before the call
    // starts to ring. The RINGING check cannot lose a race against it, because the timer fires
    // only once QTRY_COMPARE below runs the event loop.
    m_mgr->setTimerIntervals(60000, 50);
    m_mgr->recvCallMessage(start->bodyData, m_oneToOne->vGroupID, m_bob->userIdHash(),
        long(m_world.clockNow), startId);
    QCOMPARE(m_mgr->state(), TovraCore::RINGING);
    QTRY_COMPARE(m_mgr->state(), TovraCore::READY);
    // The timeout sends the missed-call summary and nothing else; no silent ring goes out as it
    // does when declining.
    QCOMPARE(m_messages->kinds(), QList<int> { 2 });
    QCOMPARE(start->bodyText, text);
}

void tst_TovraCallSignalling::startEntryWithoutStoredStartTakesTheText()
{
    // A call placed from here: its start message has no entry before the send built one.
    m_mgr->makeMeeting(
        m_oneToOne, {}, [] {}, [] {});
    // The start message is sent only after the call's set-up request has been answered, so the
    // test has to wait for it.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->sends.size(), 1, 15000);
    TovraOutbox *outbox = m_messages->sends.at(0).context->compose->outbox();
    QVERIFY(outbox);
    // Only the completed send moves the call to CALLING and writes the text into the message's own
    // record.
    m_messages->complete(0, true);
    QTRY_COMPARE(outbox->bodyText, QStringLiteral("Outgoing Call"));
    QCOMPARE(outbox->bodyData, m_messages->sends.at(0).body);
    QCOMPARE(m_mgr->state(), TovraCore::CALLING);
}

QTEST_GUILESS_MAIN(tst_TovraCallSignalling)
#include "tst_TovraCallSignalling.moc"
