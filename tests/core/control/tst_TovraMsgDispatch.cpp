// Committed messages through the subscriber manager, and recalling, deleting and starring
// messages. Alice is signed in with an encrypted database on the loopback deployment; the
// dispatcher is driven directly with messages built in memory for local conversations, against a
// room gate that stands for the room manager's tombstones and recovery requests. The send road
// runs through the program's message service in the runtime.

#include "core/api/TovraComposeCtx.h"
#include "core/control/TovraMessageAttributes.h"
#include "core/control/TovraMsgSubscriber.h"
#include "core/control/TovraMsgSubscriberMgr.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/transport/TovraMessageSendThread.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TransportTestSupport.h"
#include "proto/MessageBody.pb.h"

#include <QtTest>

using namespace TransportTest;
using TovraCore::DbMsgEvent;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraMessageAttributes;
using TovraCore::TovraOutbox;
using tovratest::World;

namespace {

// Takes every message and records what it was offered.
class RecordingSubscriber : public TovraMsgSubscriber
{
public:
    // Accepting everything means a message that is not in the offered list was held back by the
    // manager, never by this subscriber.
    bool acceptsMessage(int, int, bool) override { return true; }
    bool onRecv(TovraMessage *message) override
    {
        // Recorded before the result is returned, so a subscriber set to fail still shows that it
        // was asked.
        offered.append(message->msgID);
        return result;
    }
    QStringList offered;
    // Returned by onRecv for each message; false plays a subscriber that cannot handle what it
    // got.
    bool result = true;
    // Queued calls delivered, the completions of its sends among them: a send's context is
    // released only by its completion, so a case waits for them before the subscriber goes.
    int delivered = 0;

protected:
    // Qt delivers queued slot calls as MetaCall events, so this counts every queued call to the
    // object, not only send completions. A case that waits for a number must know how many calls
    // it caused.
    bool event(QEvent *e) override
    {
        // The base class runs the queued slot here. Counting comes afterwards, so whoever sees the
        // count rise also finds the slot's effects in place.
        const bool handled = TovraMsgSubscriber::event(e);
        if (e->type() == QEvent::MetaCall)
            ++delivered;
        return handled;
    }
};

// Answers from a list the case fills and only notes the requests, so nothing is sent for a
// recovery and the case can compare exactly what was asked.
class FakeRoomGate : public TovraRoomGate
{
public:
    bool isTombstoned(const QString &vGroupID) override { return tombstones.contains(vGroupID); }
    // A null conversation is noted as an empty ID instead of being dereferenced, which makes it
    // show up as a mismatch in the case.
    void sendRecoveryRequest(TovraConvo *convo, const QString &refId) override
    {
        requests.append({ convo ? convo->vGroupID : QString(), refId });
    }
    QStringList tombstones;
    QList<QPair<QString, QString>> requests;
};

// The conversation a row starts with. Rooms and groups have Bob and Carol as members; Bob
// moderates the rooms that have moderators.
enum Setup {
    // makeConvo returns null for this one; the case then makes up an ID from the row's kind
    // character.
    NoConvo,
    SyncedRoom,
    SyncedRoomNoMasters,
    // Gets neither an event log entry nor moderators, unlike the other rooms.
    UnsyncedRoom,
    // Built exactly like SyncedRoom. The tombstone itself lives in the gate, where acceptance adds
    // the room's ID.
    TombstonedRoom,
    SyncedGroup,
    OneToOneWithBob,
    OneToOneNoMembers
};
// Who sends: the account's other device, Bob, Carol (members), Dave (never a member).
enum Sender { FromSelf, FromBob, FromCarol, FromDave };

// The kind character plus a number padded to 31 digits gives 32 characters: the first room ID
// would be S, thirty zeros and a 1. One counter serves all kinds, so no two calls in a run return
// the same ID.
QString uniqueId(QChar kind)
{
    static int next = 0;
    return kind + QStringLiteral("%1").arg(++next, 31, 10, QLatin1Char('0'));
}

// The contents are the same on each call, but each conversation needs its own object. The caller
// owns it until addMsgEvent accepts it.
DbMsgEvent *logEvent()
{
    return new DbMsgEvent(QString(32, QLatin1Char('m')), QByteArray(32, 'k'),
        QString(32, QLatin1Char('u')), QString(32, QLatin1Char('a')), 4001, 1, 1800000000);
}

} // namespace

// Needed because the enums are used as test data columns, which pass through Qt's meta-type
// system. The macro has to stand outside any namespace, so it follows the anonymous one.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Sender)

class tst_TovraMsgDispatch : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all cases. The world it builds is shared, so conversations and queued
    // deliveries from one case are still there in the next; cases therefore use fresh IDs or
    // compare with counts taken beforehand.
    void initTestCase();
    void cleanupTestCase();

    // Qt Test calls the function ending in _data first, then runs the case of the same name once
    // for each row it added.
    void acceptance_data();
    void acceptance();
    void failingSubscriberKeepsTheMessageAndTheOthersAreAsked();
    void receivedRemoval_data();
    void receivedRemoval();
    void receivedAttributes_data();
    void receivedAttributes();
    void recallOfOwnMessageAppliesOnceSent();
    void deleteGoesToOwnDevicesOnlyAndAppliesOnceSent();
    void starringIsPendingUntilTheSendCompletes();
    void failedStarringClearsThePendingMark();

private:
    // Maps a row's sender to the contact in Alice's view; FromSelf gives the signed-in account.
    TovraUser *user(Sender sender) const;
    // The kind is used only for the one-to-one setups; rooms always get S and groups G as the
    // first character of their ID.
    TovraConvo *makeConvo(Setup setup, QChar kind);
    // A message as decoding leaves it; ownModerator: a room-state body names the sender as
    // moderator, otherwise as plain member.
    TovraInbox *makeMessage(
        const QString &vGroupID, qint32 type, Sender sender, bool ownModerator, TovraOutbox **copy);
    // A stored message from the user in the conversation.
    TovraMessage *storedMessage(TovraConvo *convo, TovraUser *from, bool read);
    // Message IDs are unique in these cases, so the answer is 1 while the message is stored and 0
    // once it is gone.
    static int storedRows(const QString &msgId)
    {
        return World::count(QStringLiteral("Tovra_Message WHERE msgID = ?"), { msgId });
    }

    World m_world;
    // Filled by addDevice. The app IDs of Alice's second device and of Bob's device are used later
    // to look at what waits for each on the loopback deployment.
    DeviceAccount m_a2, m_b1, m_carol, m_dave;
    // The three contacts are looked up once in initTestCase and are not deleted here.
    TovraUser *m_bob = nullptr;
    TovraUser *m_carolUser = nullptr;
    TovraUser *m_daveUser = nullptr;
    RecordingSubscriber m_subscriber;
};

void tst_TovraMsgDispatch::initTestCase()
{
    // The factory below keeps a reference to the host. Its class-qualified call skips virtual
    // dispatch, so it reaches the program's own createMessageService even where the test host
    // overrides it.
    TovraTestRuntimeHost &host = TovraTestHosts::shared().runtime;
    // The program's message service: the subscribers send through it.
    m_world.messageFactory
        = [&host] { return host.TovraProgramRuntimeHost::createMessageService(); };
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraMsgDispatch")));
    QVERIFY(m_world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &m_a2));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    QVERIFY(m_world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), true, &m_carol));
    QVERIFY(m_world.addDevice(QStringLiteral("dave"), QStringLiteral("sid-d1"), true, &m_dave));
    // The contacts below are looked up with Alice as the current account, so this comes after the
    // devices are added and before the first lookup.
    m_world.useAlice();
    m_bob = World::contact(QStringLiteral("bob"));
    m_carolUser = World::contact(QStringLiteral("carol"));
    m_daveUser = World::contact(QStringLiteral("dave"));
    QVERIFY(m_bob && m_carolUser && m_daveUser);
    // makeMessage writes user IDs into room-state bodies. An empty ID would leave the rows about
    // moderators named in a body without a real sender to match.
    QVERIFY(!m_bob->userId().isEmpty());
    TovraMessageService *service = runtimeMessageService();
    QVERIFY(service);
    // Sends fail while the worker is logged out, as failedStarringClearsThePendingMark shows, so
    // the login has to happen before the cases on the send road.
    runOn(service->sendWorker(), [w = service->sendWorker()] { w->slotLogin(); });
}

void tst_TovraMsgDispatch::cleanupTestCase()
{
    m_world.tearDown();
}

TovraUser *tst_TovraMsgDispatch::user(Sender sender) const
{
    // There is no default label, so a compiler can warn when a new Sender is not handled; the null
    // at the end is for values outside the enum.
    switch (sender) {
    case FromSelf:
        return TovraUser::getSelfUser();
    case FromBob:
        return m_bob;
    case FromCarol:
        return m_carolUser;
    case FromDave:
        return m_daveUser;
    }
    return nullptr;
}

TovraConvo *tst_TovraMsgDispatch::makeConvo(Setup setup, QChar kind)
{
    // Dave is left out on purpose of the rows that need a sender outside the conversation.
    const QList<TovraUser *> members { m_bob, m_carolUser };
    TovraConvo *convo = nullptr;
    switch (setup) {
    case NoConvo:
        return nullptr;
    case SyncedRoom:
    case SyncedRoomNoMasters:
    case UnsyncedRoom:
    case TombstonedRoom:
        convo = new TovraConvo(uniqueId(QLatin1Char('S')), QStringLiteral("room"), members, 0,
            TovraConvo::Room, false, 0);
        // Leaves Bob as moderator of SyncedRoom and TombstonedRoom. In SyncedRoomNoMasters the
        // list stays unset, which lets any member change the settings.
        if (setup != SyncedRoomNoMasters && setup != UnsyncedRoom)
            convo->setRoomMasters({ m_bob });
        // One entry in the event log is what makes a room count as synchronised here; UnsyncedRoom
        // differs from SyncedRoomNoMasters only in lacking it.
        if (setup != UnsyncedRoom) {
            // addMsgEvent keeps the event when it returns true. When it returns false the event is
            // still ours and is deleted, so it neither leaks nor is freed twice.
            DbMsgEvent *event = logEvent();
            if (!convo->addMsgEvent(event))
                delete event;
        }
        break;
    case SyncedGroup: {
        // Groups get a log entry like synced rooms, but no moderators, so membership alone decides
        // who may change them.
        convo = new TovraConvo(uniqueId(QLatin1Char('G')), QStringLiteral("group"), members, 0,
            TovraConvo::Group, false, 0);
        DbMsgEvent *event = logEvent();
        if (!convo->addMsgEvent(event))
            delete event;
        break;
    }
    case OneToOneWithBob:
    case OneToOneNoMembers:
        // An empty member list is a setup of its own: it lets a verification from an outsider
        // through, where a conversation that already has Bob refuses it.
        convo = new TovraConvo(uniqueId(kind), QStringLiteral("talk"),
            setup == OneToOneWithBob ? QList<TovraUser *> { m_bob } : QList<TovraUser *>(), 0,
            TovraConvo::OneToOne, false, 0);
        break;
    }
    return convo;
}

// For FromSelf the outbox is written through copy without a null check, so the caller must pass a
// valid pointer. Other senders leave it untouched, and null will do.
TovraInbox *tst_TovraMsgDispatch::makeMessage(
    const QString &vGroupID, qint32 type, Sender sender, bool ownModerator, TovraOutbox **copy)
{
    TovraUser *from = user(sender);
    static int next = 0;
    // The prefix and 29 digits make 32 characters, the same length as the conversation IDs.
    const QString msgId = QStringLiteral("msg%1").arg(++next, 29, 10, QLatin1Char('0'));
    auto *message = new TovraInbox(TovraMessage::Downloaded, true, msgId, vGroupID, type, 0,
        qint32(m_world.clockNow), 0, QString(32, QLatin1Char('d')), from->userIdHash(), 0);
    // No decoding takes place here, so the class is derived from the type by hand.
    message->msgClass = TovraMessage::messageClassForType(type);
    message->saveEnabled = false; // as the commit worker holds them until its bulk insert
    message->notifyEnabled = false;
    // Only these three types carry a room-state body; for the other types ownModerator has no
    // effect.
    if (type == 4001 || type == 4002 || type == 4004) {
        message->body = std::make_unique<MessageBody>();
        auto *state = message->body->mutable_control()->mutable_update();
        // Set only for 4001, which separates a creation from the member and settings changes that
        // share this body.
        state->set_justcreated(type == 4001);
        // The sender is the only active member listed, so ownModerator alone decides whether the
        // body names its sender as moderator.
        auto *member = state->add_activemembers();
        member->set_idhash(from->userId().toStdString());
        member->set_name(from->getUserName().toStdString());
        member->set_master(ownModerator);
        if (type == 4002)
            state->add_addedmembers(m_daveUser->userId().toStdString());
    }
    if (sender != FromSelf)
        message->groupUsers = { from };
    // An own message from another device exists twice: as the inbox message that arrived and as an
    // outbox copy. Both share the message ID, timestamp and type, and convertedOutbox ties them
    // together.
    if (sender == FromSelf) {
        message->synced = true;
        auto *outbox = new TovraOutbox(TovraMessage::Converted, message->timestamp, 0, type,
            QByteArray(32, 'k'), msgId, 0, 0, from->userIdHash(), QString(32, QLatin1Char('d')), 0);
        // Held back from saving and notifying just like the inbox message, since either of the two
        // may be the record that is kept.
        outbox->saveEnabled = false;
        outbox->notifyEnabled = false;
        outbox->synced = true;
        outbox->vGroupID = vGroupID;
        outbox->assignServerID(msgId, message->timestamp, 0);
        message->convertedOutbox = outbox;
        *copy = outbox;
    }
    return message;
}

// Stores a message without going through the manager, so removal and attribute cases start from a
// known state in memory and in the database.
TovraMessage *tst_TovraMsgDispatch::storedMessage(TovraConvo *convo, TovraUser *from, bool read)
{
    static int next = 0;
    const QString msgId = QStringLiteral("stored%1").arg(++next, 26, 10, QLatin1Char('0'));
    TovraMessage *message = nullptr;
    // An own message is an outbox in the Sent state; anyone else's is a downloaded inbox message.
    // The pointer comparison works because user() returns getSelfUser() itself.
    if (from == TovraUser::getSelfUser()) {
        auto *outbox = new TovraOutbox(TovraMessage::Sent, qint32(m_world.clockNow), 0, 1000,
            QByteArray(32, 'k'), msgId, 0, 0, from->userIdHash(), m_world.alice.appId, 0);
        outbox->assignServerID(msgId, qint32(m_world.clockNow), 0);
        message = outbox;
    } else {
        message = new TovraInbox(TovraMessage::Downloaded, true, msgId, convo->vGroupID, 1000, 0,
            qint32(m_world.clockNow), 0, QString(32, QLatin1Char('d')), from->userIdHash(), 0);
        message->msgClass = TovraMessage::ClassText;
    }
    // The outbox constructor is given no conversation ID, so it is set here for both kinds before
    // the conversation takes the message in.
    message->vGroupID = convo->vGroupID;
    message->isRead = read;
    convo->updateFromMessage(message);
    // Set again after the conversation has taken the message in, so that the value the case asked
    // for is the one saved, whatever that step did to the flag.
    message->isRead = read;
    // Marked as changed before Save, as receivedAttributes also does. Callers rely on the row
    // being in the table when this function returns.
    message->dirty = true;
    message->Save();
    return message;
}

// ---- Acceptance
// -----------------------------------------------------------------------------------

void tst_TovraMsgDispatch::acceptance_data()
{
    // Each row gives its values in the order of these columns, and each value must have exactly
    // the column's type.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QChar>("kind"); // of the conversation id when there is no conversation
    QTest::addColumn<int>("type");
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<bool>("ownModerator");
    // True when the record of the message is not marked deleted after processing. For an own
    // message the record is the outbox copy, not the inbox message.
    QTest::addColumn<bool>("kept");
    // Independent of kept: a text can be kept without being offered, and a recovery response is
    // offered without being kept.
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("recovery");

    // Declared as QChar because the test row checks types and would not take a plain char. O holds
    // the digit zero, not the letter.
    const QChar S('S'), G('G'), O('0');
    // clang-format off
    // Membership.
    QTest::newRow("text from a member of a synced room")
        << SyncedRoom << S << 1000 << FromCarol << false << true << false << false << false;
    QTest::newRow("text from a non-member of a synced room")
        << SyncedRoom << S << 1000 << FromDave << false << false << false << false << false;
    QTest::newRow("file from a non-member of a synced group")
        << SyncedGroup << G << 6000 << FromDave << false << false << false << false << false;
    QTest::newRow("text from a non-member of a one-to-one conversation")
        << OneToOneWithBob << O << 1000 << FromDave << false << false << false << false << false;
    QTest::newRow("verification from a non-member where there is a member")
        << OneToOneWithBob << O << 3000 << FromDave << false << false << false << false << false;
    // The same sender and type as the row before; only the missing member turns a refusal into
    // acceptance. Afterwards acceptance() checks that Dave has become a member.
    QTest::newRow("verification from a non-member of an empty conversation")
        << OneToOneNoMembers << O << 3000 << FromDave << false << true << true << false << false;
    // Compare the first row: same room and sender, but a 1000 text is kept without being offered,
    // while a 6000 file is both.
    QTest::newRow("file is offered but not refused")
        << SyncedRoom << S << 6000 << FromCarol << false << true << true << false << false;
    // Moderators of a synced room.
    QTest::newRow("member change from a member who is not a moderator")
        << SyncedRoom << S << 4002 << FromCarol << true << false << false << false << false;
    // The body names Carol as moderator and she is still refused: in a synced room the
    // conversation's own list counts, and that holds only Bob.
    QTest::newRow("settings change from a member who is not a moderator")
        << SyncedRoom << S << 4004 << FromCarol << true << false << false << false << false;
    QTest::newRow("settings change from the moderator")
        << SyncedRoom << S << 4004 << FromBob << true << true << true << false << false;
    QTest::newRow("settings change in a room without moderators")
        << SyncedRoomNoMasters << S << 4004 << FromCarol << false << true << true << false << false;
    QTest::newRow("room deletion from a member who is not a moderator")
        << SyncedRoom << S << 4005 << FromCarol << false << false << false << false << false;
    // Even the moderator cannot create a room again once it is synced.
    QTest::newRow("room creation for a synced room")
        << SyncedRoom << S << 4001 << FromBob << true << false << false << false << false;
    QTest::newRow("member change in a group from any member")
        << SyncedGroup << G << 4002 << FromCarol << false << true << true << false << false;
    // Carol is a member and is still refused; the last row accepts the same deletion when it comes
    // from this account.
    QTest::newRow("conversation deletion in a group by another member")
        << SyncedGroup << G << 4005 << FromCarol << false << false << false << false << false;
    QTest::newRow("member change in a one-to-one conversation")
        << OneToOneWithBob << O << 4002 << FromBob << true << false << false << false << false;
    QTest::newRow("recall in a one-to-one conversation")
        << OneToOneWithBob << O << 4011 << FromBob << false << true << true << false << false;
    // Tombstoned rooms take only room state.
    QTest::newRow("text in a tombstoned room")
        << TombstonedRoom << S << 1000 << FromBob << false << false << false << false << false;
    QTest::newRow("leave in a tombstoned room")
        << TombstonedRoom << S << 4003 << FromBob << false << false << false << false << false;
    // The tombstone does not lift the moderator rule: Bob is on the room's list, and the room has
    // its log entry.
    QTest::newRow("member change in a tombstoned room from the moderator")
        << TombstonedRoom << S << 4002 << FromBob << true << true << true << false << false;
    // Rooms not yet synchronised.
    QTest::newRow("text in an unsynced room asks for recovery")
        << UnsyncedRoom << S << 1000 << FromCarol << false << true << false << false << true;
    // Without a log entry the message's own body decides. The next row changes only ownModerator
    // to false, and the creation is refused.
    QTest::newRow("creation in an unsynced room from a moderator of its own list")
        << UnsyncedRoom << S << 4001 << FromBob << true << true << true << false << false;
    QTest::newRow("creation in an unsynced room from a sender it does not name moderator")
        << UnsyncedRoom << S << 4001 << FromBob << false << false << false << false << false;
    // Membership is not required here: Dave is unknown to the room, but the body names him
    // moderator. Carol, a member not so named, fails in the next row.
    QTest::newRow("member change in an unsynced room from a non-member it names moderator")
        << UnsyncedRoom << S << 4002 << FromDave << true << true << true << false << false;
    QTest::newRow("settings change in an unsynced room from a member it does not name moderator")
        << UnsyncedRoom << S << 4004 << FromCarol << false << false << false << false << false;
    // Handed to the subscribers but not stored. It counts only while the room still waits for its
    // state, as the row for a synced room shows.
    QTest::newRow("recovery response from a member of the unsynced room")
        << UnsyncedRoom << S << 4007 << FromCarol << false << false << true << false << false;
    QTest::newRow("recovery response from a non-member of the unsynced room")
        << UnsyncedRoom << S << 4007 << FromDave << false << false << false << false << false;
    QTest::newRow("recovery response for a synced room")
        << SyncedRoom << S << 4007 << FromBob << false << false << false << false << false;
    QTest::newRow("recovery request in a synced room is dispatched, never stored")
        << SyncedRoom << S << 4006 << FromCarol << false << false << true << false << false;
    // No conversation yet.
    QTest::newRow("first text of an unknown room creates it and asks for recovery")
        << NoConvo << S << 1000 << FromBob << false << true << false << true << true;
    QTest::newRow("first text of an unknown group creates it and asks for recovery")
        << NoConvo << G << 1000 << FromBob << false << true << false << true << true;
    // Unlike a room or a group, a one-to-one conversation has no state to recover, so no request
    // goes out.
    QTest::newRow("first text of a one-to-one conversation creates it")
        << NoConvo << O << 1000 << FromBob << false << true << false << true << false;
    QTest::newRow("leave for an unknown room")
        << NoConvo << S << 4003 << FromBob << false << false << false << false << false;
    QTest::newRow("creation of an unknown room by a moderator of its own list")
        << NoConvo << S << 4001 << FromBob << true << true << true << true << false;
    QTest::newRow("creation of an unknown room by a sender it does not name moderator")
        << NoConvo << S << 4001 << FromBob << false << false << false << false << false;
    QTest::newRow("member change of an unknown group names no moderator")
        << NoConvo << G << 4002 << FromBob << false << true << true << true << false;
    // A refused message must not leave a conversation behind, so created is false here as well.
    QTest::newRow("attribute sync request for an unknown conversation")
        << NoConvo << O << 4013 << FromBob << false << false << false << false << false;
    QTest::newRow("unsupported type for an unknown conversation")
        << NoConvo << O << 4010 << FromBob << false << false << false << false << false;
    // The account's other device: its synced copy is what is kept.
    QTest::newRow("own device: text in a synced room")
        << SyncedRoom << S << 1000 << FromSelf << false << true << false << false << false;
    // ownModerator is true, but the room's moderators are only Bob, so this account's own change
    // is refused like Carol's.
    QTest::newRow("own device: settings change where this account is no moderator")
        << SyncedRoom << S << 4004 << FromSelf << true << false << false << false << false;
    QTest::newRow("own device: room creation it moderates")
        << NoConvo << S << 4001 << FromSelf << true << true << true << true << false;
    QTest::newRow("own device: conversation deletion in a group")
        << SyncedGroup << G << 4005 << FromSelf << false << true << true << false << false;
    // clang-format on
}

void tst_TovraMsgDispatch::acceptance()
{
    QFETCH(Setup, setup);
    QFETCH(QChar, kind);
    QFETCH(int, type);
    QFETCH(Sender, sender);
    QFETCH(bool, ownModerator);
    QFETCH(bool, kept);
    QFETCH(bool, offered);
    QFETCH(bool, created);
    QFETCH(bool, recovery);

    TovraConvo *existing = makeConvo(setup, kind);
    // Without a conversation the ID is new, so finding one under it after processing proves that
    // the manager created it.
    const QString vGroupID = existing ? existing->vGroupID : uniqueId(kind);
    FakeRoomGate gate;
    if (setup == TombstonedRoom)
        gate.tombstones.append(vGroupID);
    RecordingSubscriber subscriber;
    // Declared after the gate and the subscriber it points to, so it is destroyed before either of
    // them.
    TovraMsgSubscriberMgr manager;
    manager.setRoomGate(&gate);
    manager.addSubscriber(&subscriber);

    TovraOutbox *copy = nullptr;
    TovraInbox *message = makeMessage(vGroupID, type, sender, ownModerator, &copy);
    TovraMessage *record = copy ? static_cast<TovraMessage *>(copy) : message;
    const QString msgId = message->msgID;
    // The return value is true for refused messages too. A refusal shows in the deleted flag,
    // which is why every row can demand success here.
    QVERIFY(manager.processMessage(message));

    // The inbox copy of an own message never stays; what stands for the message is its record.
    QCOMPARE(!record->deleted, kept);
    if (copy)
        QVERIFY(message->deleted);
    QCOMPARE(subscriber.offered.contains(msgId), offered);
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    QCOMPARE(!existing && convo, created);
    // The size is compared, not just whether a request exists, so asking twice for one message
    // fails the row.
    QCOMPARE(gate.requests.size(), recovery ? 1 : 0);
    if (recovery)
        QCOMPARE(gate.requests.first(), qMakePair(vGroupID, QString()));
    if (convo) {
        // Kept messages of the types that are folded in are listed in their conversation.
        const bool folded = kept && type != 4011 && type != 4012 && type != 4013;
        // Works both ways: a refused message, or a type that is not folded in, must not be found
        // in the conversation.
        QCOMPARE(convo->findMessage(msgId) == record, folded);
        if (kept || offered)
            QCOMPARE(convo->pendingNotification.load(), created ? 1 : 2);
        if (setup == OneToOneNoMembers)
            QVERIFY(convo->hasUser(m_daveUser));
        TovraConvo::flushPendingNotification(convo); // as the commit worker does
    }
    // Own messages are left out, so the creator is checked only where the sender is another user.
    if (created && sender != FromSelf)
        QCOMPARE(convo->createdBy, user(sender));
    // Comes last because the checks above still read the message; nothing touches it afterwards.
    message->reap();
}

void tst_TovraMsgDispatch::failingSubscriberKeepsTheMessageAndTheOthersAreAsked()
{
    TovraConvo *room = makeConvo(SyncedRoom, QLatin1Char('S'));
    RecordingSubscriber failing, next;
    // The failing subscriber is added first, so the check on the second proves that a failure does
    // not end the round.
    failing.result = false;
    TovraMsgSubscriberMgr manager;
    manager.addSubscriber(&failing);
    manager.addSubscriber(&next);
    // Null is fine for the copy because Bob is the sender and no outbox is made.
    TovraInbox *message = makeMessage(room->vGroupID, 4011, FromBob, false, nullptr);
    QVERIFY(manager.processMessage(message));
    // Compares whole lists, so a second offer of the same message would fail too.
    QCOMPARE(failing.offered, QStringList { message->msgID });
    QCOMPARE(next.offered, QStringList { message->msgID });
    QVERIFY(!message->deleted);
    TovraConvo::flushPendingNotification(room);
    // Kept but listed nowhere (a recall is not folded in): released as the commit worker does
    // after its save.
    message->reap();
}

// ---- Applying removals and attributes as they arrive
// -----------------------------------------------

void tst_TovraMsgDispatch::receivedRemoval_data()
{
    // The author wrote the stored message; the sender asks for its removal. A recall depends on
    // both being the same, a delete on the sender being this account.
    QTest::addColumn<Sender>("author");
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<bool>("isRecall");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("unreadBefore");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<int>("unreadAfter");

    // clang-format off
    QTest::newRow("recall of an unread message by its author")
        << FromBob << FromBob << true << false << 3 << true << 2;
    // Only an unread message lowers the count: the row above goes from 3 to 2, this one stays at
    // 3.
    QTest::newRow("recall of a read message by its author")
        << FromBob << FromBob << true << true << 3 << true << 3;
    QTest::newRow("recall never takes the unread count below zero")
        << FromBob << FromBob << true << false << 0 << true << 0;
    QTest::newRow("recall by another member")
        << FromBob << FromCarol << true << false << 3 << false << 3;
    QTest::newRow("recall of an own message from the other device")
        << FromSelf << FromSelf << true << true << 0 << true << 0;
    // Bob's message is still unread, yet the count stays at 3: only a recall adjusts it. Who wrote
    // the message does not matter for a delete.
    QTest::newRow("delete from this account")
        << FromBob << FromSelf << false << false << 3 << true << 3;
    // Bob may recall what he wrote, but his delete has no effect on this account's copy.
    QTest::newRow("delete from a member who is not this account")
        << FromBob << FromBob << false << false << 3 << false << 3;
    // clang-format on
}

void tst_TovraMsgDispatch::receivedRemoval()
{
    QFETCH(Sender, author);
    QFETCH(Sender, sender);
    QFETCH(bool, isRecall);
    QFETCH(bool, read);
    QFETCH(int, unreadBefore);
    QFETCH(bool, removed);
    QFETCH(int, unreadAfter);

    TovraConvo *group = makeConvo(SyncedGroup, QLatin1Char('G'));
    TovraMessage *message = storedMessage(group, user(author), read);
    // Copied because a successful removal takes the message away, and the ID is still needed for
    // the checks.
    const QString msgId = message->msgID;
    QCOMPARE(storedRows(msgId), 1);
    // Set directly after the message is stored, so the number comes from the row and not from what
    // storing did to it.
    group->unreadMessages = unreadBefore;

    RecordingSubscriber subscriber;
    QCOMPARE(
        subscriber.onRecvDeleteMessage(user(sender), group->vGroupID, msgId, isRecall), removed);
    QCOMPARE(group->findMessage(msgId) == nullptr, removed);
    QCOMPARE(storedRows(msgId), removed ? 0 : 1);
    QCOMPARE(group->getUnreadMessages(), unreadAfter);

    // A message the conversation does not hold changes nothing.
    QVERIFY(!subscriber.onRecvDeleteMessage(
        user(sender), group->vGroupID, QStringLiteral("not-there"), isRecall));
    QCOMPARE(group->getUnreadMessages(), unreadAfter);
}

void tst_TovraMsgDispatch::receivedAttributes_data()
{
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<bool>("withMissing");
    QTest::addColumn<bool>("applied");

    QTest::newRow("from this account") << FromSelf << false << true;
    QTest::newRow("from another member") << FromBob << false << false;
    QTest::newRow("one listed message is missing") << FromSelf << true << false;
}

void tst_TovraMsgDispatch::receivedAttributes()
{
    QFETCH(Sender, sender);
    QFETCH(bool, withMissing);
    QFETCH(bool, applied);

    TovraConvo *group = makeConvo(SyncedGroup, QLatin1Char('G'));
    TovraMessage *first = storedMessage(group, m_bob, true);
    TovraMessage *second = storedMessage(group, m_carolUser, true);
    // The second message starts out starred and is to be unstarred, while the first goes the other
    // way, so one list tests both directions.
    second->isMsgStarred = true;
    second->dirty = true;
    second->Save();
    QList<TovraMessageAttributes> attributes { { first->msgID, true }, { second->msgID, false } };
    // Put between the two real messages. Code that applied entries as it went would already have
    // starred the first before meeting the gap, and the checks below would catch it.
    if (withMissing)
        attributes.insert(1, { QStringLiteral("not-there"), true });
    // Stands for a change still waiting for its send. It must be cleared when the attributes are
    // applied and left alone when they are not.
    first->attributesPending = true;

    RecordingSubscriber subscriber;
    QCOMPARE(
        subscriber.onRecvMessageAttributes(user(sender), group->vGroupID, attributes), applied);
    // All or nothing, in memory and in the database.
    QCOMPARE(first->isMsgStarred, applied);
    QCOMPARE(second->isMsgStarred, !applied);
    QCOMPARE(first->attributesPending.load(), !applied);
    QCOMPARE(World::count(QStringLiteral("Tovra_Message WHERE msgID = ? AND isMsgStarred = 1"),
                 { first->msgID }),
        applied ? 1 : 0);
    QCOMPARE(World::count(QStringLiteral("Tovra_Message WHERE msgID = ? AND isMsgStarred = 1"),
                 { second->msgID }),
        applied ? 0 : 1);
}

// ---- The send road
// ---------------------------------------------------------------------------------

void tst_TovraMsgDispatch::recallOfOwnMessageAppliesOnceSent()
{
    m_world.useAlice();
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    auto text = std::make_unique<TovraSendContext>(1000, convo,
        TovraMessage::encodeTextBody(QStringLiteral("soon taken back"), convo),
        QList<TovraUser *>());
    // Created before the send starts, so a completion cannot slip by before anyone listens.
    QSignalSpy textSent(text.get(), &TovraSendContext::signalRequestCompleted);
    // The context is passed as a plain pointer and must live until the send completes; the
    // unique_ptr holds it to the end of the case.
    QVERIFY(runtimeSendMessage(text.get(), false));
    QVERIFY(textSent.wait(30000));
    QVERIFY2(text->sendState == TovraSendContext::SendDone, qPrintable(text->errorText));
    const QString msgId = text->compose->outbox()->msgID;
    QVERIFY(convo->findMessage(msgId));
    TovraMessage *fromBob = storedMessage(convo, m_bob, true);
    // Taken after the text has been sent, so only the two recalls add to it.
    const int bobBefore = m_world.deployment->waiting(m_b1.appId).size();

    RecordingSubscriber subscriber;
    QSignalSpy errors(&subscriber, &TovraMsgSubscriber::signalError);
    // Recalling Bob's message goes out, but is not applied here: this account is not its author.
    subscriber.deleteMessageStart(convo, fromBob->msgID, true);
    // Nothing changes before the send completes; then the own message goes. The two sends run
    // side by side: both completions are waited for.
    subscriber.deleteMessageStart(convo->vGroupID, msgId, true);
    // Holds because the completion arrives as a queued call, and no events have been processed
    // since the send was started.
    QVERIFY(convo->findMessage(msgId));
    // Waiting for both also keeps the subscriber alive until its last completion has arrived;
    // leaving after the first could destroy it with a send still open.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.delivered, 2, 30000);
    QVERIFY(!convo->findMessage(msgId));
    QCOMPARE(storedRows(msgId), 0);
    QVERIFY(convo->findMessage(fromBob->msgID));
    QCOMPARE(storedRows(fromBob->msgID), 1);
    QCOMPARE(errors.count(), 0);
    // Both recalls reached Bob's device.
    QCOMPARE(m_world.deployment->waiting(m_b1.appId).size(), bobBefore + 2);
}

void tst_TovraMsgDispatch::deleteGoesToOwnDevicesOnlyAndAppliesOnceSent()
{
    m_world.useAlice();
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    TovraMessage *fromBob = storedMessage(convo, m_bob, true);
    const QString msgId = fromBob->msgID;
    // The full lists are kept, not only their sizes, so the check on Bob's device would notice an
    // entry exchanged for another.
    const QStringList bobBefore = m_world.deployment->waiting(m_b1.appId);
    const QStringList ownBefore = m_world.deployment->waiting(m_a2.appId);

    RecordingSubscriber subscriber;
    subscriber.deleteMessageStart(convo->vGroupID, msgId, false);
    QVERIFY(convo->findMessage(msgId));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.delivered, 1, 30000);
    QVERIFY(!convo->findMessage(msgId));
    QCOMPARE(storedRows(msgId), 0);
    // Alice's second device gets exactly one more message, the deletion; Bob's list must be
    // unchanged although he wrote the message.
    QCOMPARE(m_world.deployment->waiting(m_a2.appId).size(), ownBefore.size() + 1);
    QCOMPARE(m_world.deployment->waiting(m_b1.appId), bobBefore);
}

void tst_TovraMsgDispatch::starringIsPendingUntilTheSendCompletes()
{
    m_world.useAlice();
    TovraConvo *convo = World::conversation({ m_bob }, TovraConvo::OneToOne);
    TovraMessage *fromBob = storedMessage(convo, m_bob, true);
    const QStringList ownBefore = m_world.deployment->waiting(m_a2.appId);

    RecordingSubscriber subscriber;
    QSignalSpy errors(&subscriber, &TovraMsgSubscriber::signalError);
    QVERIFY(subscriber.messageAttributesStart(convo->vGroupID, { { fromBob->msgID, true } }));
    // The mark is set before the call returns, while the star itself waits for the completion.
    QVERIFY(fromBob->attributesPending);
    QVERIFY(!fromBob->isMsgStarred);
    // Polls the star itself and processes events meanwhile, which lets the queued completion run.
    // The pending mark must be gone by the time the star shows.
    QTRY_VERIFY_WITH_TIMEOUT(fromBob->isMsgStarred, 30000);
    QVERIFY(!fromBob->attributesPending);
    QCOMPARE(World::count(QStringLiteral("Tovra_Message WHERE msgID = ? AND isMsgStarred = 1"),
                 { fromBob->msgID }),
        1);
    QCOMPARE(errors.count(), 0);
    // The mark went to this account's other device.
    QCOMPARE(m_world.deployment->waiting(m_a2.appId).size(), ownBefore.size() + 1);

    // A conversation that is not here: nothing is sent.
    QVERIFY(!subscriber.messageAttributesStart(
        uniqueId(QLatin1Char('0')), { { fromBob->msgID, false } }));
    // The refused call asked for the star to be removed, so a star still in place shows that it
    // changed nothing locally.
    QVERIFY(fromBob->isMsgStarred);
}

void tst_TovraMsgDispatch::failedStarringClearsThePendingMark()
{
    m_world.useAlice();
    TovraConvo *convo = World::conversation({ m_carolUser }, TovraConvo::OneToOne);
    TovraMessage *fromCarol = storedMessage(convo, m_carolUser, true);

    // The send worker is logged out: the send is taken, then fails.
    TovraMessageService *service = runtimeMessageService();
    // The service is shared by all cases, so the login at the end has to undo this.
    runOn(service->sendWorker(), [w = service->sendWorker()] { w->slotLogout(1); });
    RecordingSubscriber subscriber;
    QSignalSpy errors(&subscriber, &TovraMsgSubscriber::signalError);
    // True means only that the send was taken; the failure arrives later through signalError.
    QVERIFY(subscriber.messageAttributesStart(convo, { { fromCarol->msgID, true } }));
    QVERIFY(fromCarol->attributesPending);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    // The first argument of the first signal is the text. Only its start is compared, since the
    // rest may vary with the cause.
    QVERIFY(errors.first().first().toString().startsWith(
        QStringLiteral("MESSAGE ATTRIBUTES: Failed\n")));
    // A mark left behind would show the message as waiting for a send that has already ended.
    QVERIFY(!fromCarol->attributesPending);
    QVERIFY(!fromCarol->isMsgStarred);
    runOn(service->sendWorker(), [w = service->sendWorker()] { w->slotLogin(); });
}

// Supplies main with an application object, which the queued calls and timed waits need. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(tst_TovraMsgDispatch)
#include "tst_TovraMsgDispatch.moc"
