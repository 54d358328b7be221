// Control messages against a signed-in core-library session and an encrypted database: the
// command table, bodies built and read back through the factory, what the factory refuses, the
// shown texts and the member check of a received room update.

#include "core/control/TovraControlMessage.h"
#include "core/control/TovraGroupControlChangeMembers.h"
#include "core/control/TovraGroupControlChangeRoomConfiguration.h"
#include "core/control/TovraGroupControlCreateSecureRoom.h"
#include "core/control/TovraGroupControlDeleteMessage.h"
#include "core/control/TovraGroupControlDeleteSecureRoom.h"
#include "core/control/TovraGroupControlLeaveRoom.h"
#include "core/control/TovraGroupControlMessageAttributes.h"
#include "core/control/TovraGroupControlSyncHistoryReq.h"
#include "core/control/TovraGroupControlSyncHistoryRsp.h"
#include "core/control/TovraGroupControlSyncMsgAttribsReq.h"
#include "core/control/TovraGroupControlSyncRecoveryReq.h"
#include "core/control/TovraGroupControlSyncRecoveryRsp.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/TovraTestHosts.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace TovraCore;

using Builder = std::function<TovraControlMessage *()>;
using BodyBuilder = std::function<MessageBody()>;
// The data tables carry functions, not finished objects, and QtTest keeps table values in a
// QVariant, which needs both types declared here first. Building late matters: QtTest runs a _data
// slot before init() opens the database, so an object made in the table would be made without one.
// A Builder returns an object its caller owns; the tests put it straight into a unique_ptr.
Q_DECLARE_METATYPE(Builder)
Q_DECLARE_METATYPE(BodyBuilder)

namespace {

// The ids differ only in their leading letter, or in having none, and the expectations follow from
// it: S is treated as a room, G as a group and a bare id as one-to-one. Many tests pass nothing
// but the id, so changing a first letter here changes what they check.
const QString kRoom = QStringLiteral("S0123456789abcdef");
const QString kGroup = QStringLiteral("G0123456789abcdef");
const QString kOneToOne = QStringLiteral("0123456789abcdef");
const QString kUnknown = QStringLiteral("UNKNOWN CONTROL MESSAGE");

// A failed parse ends as an empty body, so the has_ checks in the callers fail instead of reading
// half-filled fields. An empty array, which serialize() gives for an invalid message, also comes
// out as an empty body.
MessageBody parse(const QByteArray &bytes)
{
    MessageBody body;
    if (!TovraWire::fromByteArray(bytes, &body))
        body.Clear();
    return body;
}

// Keeps the wire order and any repeated value, because the callers compare the order in which
// changes are sent and not just which ones are present.
QList<int> changesOf(const MessageBody &body)
{
    QList<int> list;
    for (int value : body.control().update().changes())
        list.append(value);
    return list;
}

// One event per small number, every field recognisable by it: n = 1 gives an id of 32 times "1", a
// key of 32 times "b", senders starting "u1" and "d1", type 4001 and command 1. Keep n to a single
// digit, or the id grows past 32 characters.
DbMsgEvent logEvent(int n, int timestamp)
{
    const QString tag = QString::number(n).repeated(32);
    return DbMsgEvent(tag, QByteArray(32, char('a' + n)), QStringLiteral("u") + tag,
        QStringLiteral("d") + tag, 4000 + n, n, timestamp);
}

// Every field an object holds, as one line, so that a decoded object can be compared whole.
QString describe(const TovraControlMessage *m)
{
    // A refused body must be comparable too: the sync request row in roundTrip_data() expects
    // exactly this word.
    if (!m)
        return QStringLiteral("null");
    // These checks are separate ifs and not a chain, because one object can match several. A
    // member change is also a room object, so it prints the room fields first and its added and
    // removed ids after them; the expected strings depend on this order.
    QStringList parts { QString::number(m->ctlMsgType()), m->vGroupID() };
    if (auto *room = dynamic_cast<const TovraGroupControlCreateSecureRoom *>(m)) {
        QStringList members;
        for (const TovraGroupControlMember &member : room->members())
            members << member.idhash() + QLatin1Char('/') + member.name() + QLatin1Char('/')
                    + QString::fromLatin1(member.pubkey().toHex());
        // The change bits close the room part as a decimal number, so "|5" at the end of a
        // settings row means bits 1 and 4.
        parts << members.join(QLatin1Char(',')) << room->masters().join(QLatin1Char(','))
              << QString::number(room->ttl()) << QString::number(room->bor()) << room->title()
              << room->desc() << QString::number(room->changes());
    }
    if (auto *members = dynamic_cast<const TovraGroupControlChangeMembers *>(m))
        parts << members->addedMembers().join(QLatin1Char(','))
              << members->deletedMembers().join(QLatin1Char(','));
    if (auto *recall = dynamic_cast<const TovraGroupControlDeleteMessage *>(m))
        parts << recall->msgID() << QString::number(recall->isRecallMsg());
    if (auto *attributes = dynamic_cast<const TovraGroupControlMessageAttributes *>(m)) {
        for (const TovraMessageAttributes &a : attributes->attributes())
            parts << a.messageID + QLatin1Char('=') + QString::number(a.isStarred);
    }
    // Null and empty references would print alike, so null gets its own mark. A decoded request
    // that had kept a null reference would read "8||<null>" and not the expected "8||".
    if (auto *request = dynamic_cast<const TovraGroupControlSyncRecoveryReq *>(m))
        parts << (request->refid().isNull() ? QStringLiteral("<null>") : request->refid());
    // A recovery response passes this cast as well, so its events are printed here without a
    // branch of their own. Ids and keys are cut to two or three characters, enough to tell the
    // events of logEvent() apart.
    if (auto *response = dynamic_cast<const TovraGroupControlSyncHistoryRsp *>(m)) {
        for (const DbMsgEvent &e : response->events())
            parts << QStringList { e.msgID.left(2), QString::fromLatin1(e.msgKey.left(2)),
                e.senderUserIDHash.left(3), e.senderAppIDHash.left(3), QString::number(e.msgType),
                QString::number(e.ctlMsgType), QString::number(e.timestamp) }
                         .join(QLatin1Char(':'));
    }
    // Empty fields leave two bars side by side: "8||ref-1" is command 8, no conversation id, then
    // the reference.
    return parts.join(QLatin1Char('|'));
}

// A valid room with one moderator, id-a, and two members. The caller owns the result. The keys are
// built from C strings, which end at the first zero byte, so a test key must not contain one.
TovraGroupControlCreateSecureRoom *newRoom(const QString &vGroupID)
{
    // The leading 1 is the create-room command and comes back from ctlMsgType(). The argument
    // order is easy to misread: the lifetime of 3600 seconds stands before the texts, the
    // burn-on-read time of 60 after them.
    auto *room = new TovraGroupControlCreateSecureRoom(1, { QStringLiteral("id-a") }, 3600,
        QStringLiteral("Plans"), QStringLiteral("All of them"), 60, vGroupID);
    room->appendMember({ QStringLiteral("id-a"), QStringLiteral("alice"), QByteArray("\x01\x02") });
    room->appendMember({ QStringLiteral("id-b"), QStringLiteral("bob"), QByteArray("\x03") });
    return room;
}

} // namespace

// QtTest calls the private slots by name: initTestCase() once, then for each data row init(), the
// test and cleanup(). The fixture and the runtime therefore last for the whole run, while the
// database and the user pointers are renewed for every row, and no row can lean on what an earlier
// one stored.
class tst_TovraControlMessages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending. The
    // pairing is by name alone, so rename both together.
    void commandTable_data();
    void commandTable();
    void namesWithoutCommand_data();
    void namesWithoutCommand();
    void messageTypesWithoutCommand();

    void roundTrip_data();
    void roundTrip();
    void factoryRefuses_data();
    void factoryRefuses();
    void notSentWhenInvalid_data();
    void notSentWhenInvalid();

    void roomBodySettings_data();
    void roomBodySettings();
    void settingChangesKeepWireOrder_data();
    void settingChangesKeepWireOrder();
    void lifetimeSetters_data();
    void lifetimeSetters();
    void removedMemberNotListedActive();
    void receivedMemberListsLoseDuplicates();
    void bodyStartsWithSenderAndDropsOtherContent();
    void peerNamedOnlyInOneToOne_data();
    void peerNamedOnlyInOneToOne();
    void optionalFieldsOnTheWire();
    void recoveryResponseWidthsAndCommands();
    void historyClassesHaveNoBody();

    void displayTexts_data();
    void displayTexts();

    void activeMemberUsers_data();
    void activeMemberUsers();

private:
    // Gives null if the user can't be created; callers check the pointer before they use it.
    TovraUser *contact(const QString &name);
    // The result belongs to the conversation list and goes away when the database is closed.
    // Callers must not delete it.
    TovraConvo *convoWith(const QString &vGroupID, const QList<TovraUser *> &users);

    ModelTest::Fixture m_fixture;
    // Removed together with the test object, which is after cleanupTestCase() has shut down the
    // runtime that was given this path.
    QTemporaryDir m_runtimeRoot;
    // Set by init() for each row and not owned here. Use them only between init() and cleanup().
    TovraUser *m_self = nullptr;
    TovraUser *m_bob = nullptr;
    TovraUser *m_carol = nullptr;
};

// A failed check returns from the function at once, and QtTest then skips all tests, so nothing
// runs against a half-started runtime.
void tst_TovraControlMessages::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    // The runtime only for its environment manager: the texts take their durations from it.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    // The hooks are set before runtimeInit() so that they are in place when it runs. Each service
    // factory hands back null: the tests need the environment manager and none of these services.
    runtime.on_setProductType = [](int) {};
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createSecureRoomMgr = [] { return nullptr; };
    runtime.on_createOneToOneMgr = [] { return nullptr; };
    runtime.on_createKeyVerificationMgr = [] { return nullptr; };
    runtime.on_createAudioVideoControlMgr = [] { return nullptr; };
    // Both are static so that the argument memory outlives this function, should the runtime keep
    // the pointers. As in main(), the array ends with a null entry that the count of 1 leaves out.
    static QByteArray program("tst_TovraControlMessages");
    static char *argv[] = { program.data(), nullptr };
    // The service address is the local machine and the path is the temporary directory, so the run
    // points at neither an outside host nor a user's own files.
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/117/src"), QString(), true, 0, m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    // Checked here so that a missing manager stops the run at once and does not show up later as a
    // failure in displayTexts().
    QVERIFY(runtimeEnvironmentMgr());
}

// The reverse of the start order: the runtime came up after the fixture and goes down before it.
void tst_TovraControlMessages::cleanupTestCase()
{
    runtimeShutdown();
    m_fixture.tearDown();
}

void tst_TovraControlMessages::init()
{
    // The database has to be open before the self user is fetched and the contacts are created.
    QVERIFY(m_fixture.openDatabase());
    m_self = TovraUser::getSelfUser();
    QVERIFY(m_self);
    m_bob = contact(QStringLiteral("bob"));
    m_carol = contact(QStringLiteral("carol"));
    QVERIFY(m_bob && m_carol);
    // The custom names differ from the user names on purpose. Shown texts use "Bob B", while the
    // wire and activeMemberUsers() use "bob", so a mix-up of the two fails a test.
    m_bob->userCustomName = QStringLiteral("Bob B");
    m_carol->userCustomName = QStringLiteral("Carol C");
}

void tst_TovraControlMessages::cleanup()
{
    // Runs after each row, when the objects held by the test's local unique_ptrs are already gone,
    // so no message outlives the conversation it was built from.
    m_fixture.closeDatabase();
}

TovraUser *tst_TovraControlMessages::contact(const QString &name)
{
    // The status is dropped, since a null result already tells the callers that creation failed.
    int status = 0;
    return TovraUser::createUserWithUsername(name, &status);
}

TovraConvo *tst_TovraControlMessages::convoWith(
    const QString &vGroupID, const QList<TovraUser *> &users)
{
    // The type is one-to-one even when the id names a room or a group. The rows of
    // peerNamedOnlyInOneToOne() still expect different targets, which shows that the id decides
    // there and not this type.
    const int type = TovraConvo::OneToOne;
    // Listed by the conversation list, which the database close reaps.
    return new TovraConvo(vGroupID, QString(), users, 3600, type, false, 0);
}

// Three values that name the same thing: the command sent, its text and the stored message type.
// The type can't be computed from the command: 4 gives 4004, but 6 gives 4005, 7 gives 4011 and 8
// gives 4006. Command 5 has no row because it has no message type; namesWithoutCommand() and
// messageTypesWithoutCommand() cover it.
void tst_TovraControlMessages::commandTable_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("messageType");
    QTest::newRow("create room") << 1 << "create room" << 4001;
    QTest::newRow("edit room members") << 2 << "edit room members" << 4002;
    QTest::newRow("leave room") << 3 << "leave room" << 4003;
    QTest::newRow("edit room settings") << 4 << "edit room settings" << 4004;
    QTest::newRow("delete room") << 6 << "delete room" << 4005;
    QTest::newRow("recall/delete message") << 7 << "recall/delete message" << 4011;
    QTest::newRow("recovery request") << 8 << "recovery request" << 4006;
    QTest::newRow("recovery response") << 9 << "recovery response" << 4007;
    QTest::newRow("history request") << 10 << "history request" << 4008;
    QTest::newRow("history response") << 11 << "history response" << 4009;
    // The lookup is by exact text in both directions, so this name has to stay letter for letter
    // as it stands, or names already stored would no longer be found.
    QTest::newRow("message attributes (stored spelling)") << 12 << "message attibutes" << 4012;
    QTest::newRow("sync request") << 13 << "sync msgs attributes request" << 4013;
}

void tst_TovraControlMessages::commandTable()
{
    QFETCH(int, command);
    QFETCH(QString, name);
    QFETCH(int, messageType);
    // The first two checks go from number to text and back, the last two tie the message type to
    // the same text and number. A row changed in just one of the lookups fails here.
    QCOMPARE(TovraControlMessage::ctlMsgTypeName(command), name);
    QCOMPARE(TovraControlMessage::ctlMsgTypeFromName(name), command);
    QCOMPARE(TovraControlMessage::messageTypeName(messageType), name);
    QCOMPARE(TovraControlMessage::messageTypeOf(command), messageType);
}

// 0 is the answer for "no such command". The lookup neither trims nor ignores case, so "leave
// room" is 3 but "leave room " is 0.
void tst_TovraControlMessages::namesWithoutCommand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("command");
    QTest::newRow("getcontext has a number") << "getcontext" << 5;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("other capitals") << "Create Room" << 0;
    // The text shown for an unknown command is not a name itself: looking it up gives 0 and not
    // some command.
    QTest::newRow("the unknown text") << "UNKNOWN CONTROL MESSAGE" << 0;
    QTest::newRow("trailing blank") << "leave room " << 0;
}

void tst_TovraControlMessages::namesWithoutCommand()
{
    QFETCH(QString, name);
    QFETCH(int, command);
    QCOMPARE(TovraControlMessage::ctlMsgTypeFromName(name), command);
}

void tst_TovraControlMessages::messageTypesWithoutCommand()
{
    // 5 is a name without a way back; 4010 was never given a command.
    for (int command : { 0, 5, 14, -1 }) {
        // The numbers lie just outside the table and in its gap: 0 and -1 below the first command,
        // 14 above the last one, 13. An unknown command gives the fixed text and type 0, not an
        // empty string or an error.
        QCOMPARE(TovraControlMessage::ctlMsgTypeName(command), kUnknown);
        QCOMPARE(TovraControlMessage::messageTypeOf(command), 0);
    }
    // 4000 and 4014 are the neighbours of the range 4001 to 4013, and 4010 is the gap inside it.
    for (int type : { 4000, 4010, 4014, 1000, 0 })
        QCOMPARE(TovraControlMessage::messageTypeName(type), kUnknown);
}

// Each row is a message to send, the conversation id handed to the factory on receipt, and the
// decoded object as describe() prints it. Where the id given to the constructor and the one on
// receipt differ, the second must win, because the body carries none.
void tst_TovraControlMessages::roundTrip_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("vGroupID");
    QTest::addColumn<QString>("expected");

    // The last number, 47, is the sum of the change bits a new room reports: moderators 1,
    // lifetime 2, title 4, description 8 and burn-on-read 32. The group in the next row leaves out
    // title and description, so 47 - 12 = 35 remains.
    QTest::newRow("create room") << Builder([] {
        return newRoom(kRoom);
    }) << kRoom << "1|" + kRoom + "|id-a/alice/0102,id-b/bob/03|id-a|3600|60|Plans|All of them|47";
    // A group's body has no title or description.
    QTest::newRow("create group") << Builder([] {
        return newRoom(kGroup);
    }) << kGroup << "1|" + kGroup + "|id-a/alice/0102,id-b/bob/03|id-a|3600|60|||35";
    // Bits 1 and 4, moderators and title, make the 5 at the end. The unchanged lifetime of 3600
    // arrives as well: the settings carry the current values, and the change list says which of
    // them are new.
    QTest::newRow("edit room settings") << Builder([] {
        auto *m = new TovraGroupControlChangeRoomConfiguration(
            { QStringLiteral("id-a") }, 3600, QStringLiteral("Old"), QString(), 0, kRoom);
        m->setTitle(QStringLiteral("New"));
        m->setMasters({ QStringLiteral("id-a"), QStringLiteral("id-b") });
        m->appendMember({ QStringLiteral("id-a"), QStringLiteral("alice"), QByteArray("k") });
        m->appendMember({ QStringLiteral("id-b"), QStringLiteral("bob"), QByteArray("l") });
        return m;
    }) << kRoom << "4|" + kRoom + "|id-a/alice/6b,id-b/bob/6c|id-a,id-b|3600|0|New||5";
    // id-b was appended as a member but is also in the removed list, so the decoded members are
    // id-a and id-c. The change bits stay 0, although lifetime and burn-on-read are sent along.
    QTest::newRow("edit room members") << Builder([] {
        auto *m = new TovraGroupControlChangeMembers({ QStringLiteral("id-c") },
            { QStringLiteral("id-b") }, { QStringLiteral("id-a") }, 86400, QString(), QString(), 0,
            kGroup);
        m->appendMember({ QStringLiteral("id-a"), QStringLiteral("alice"), QByteArray("k") });
        m->appendMember({ QStringLiteral("id-b"), QStringLiteral("bob"), QByteArray("l") });
        m->appendMember({ QStringLiteral("id-c"), QStringLiteral("carol"), QByteArray("m") });
        return m;
    }) << kGroup << "2|" + kGroup + "|id-a/alice/6b,id-c/carol/6d|id-a|86400|0|||0|id-c|id-b";
    // Built for the room id but received for the group id; the decoded message has the group's,
    // which shows that the id comes from the receiver.
    QTest::newRow("leave room") << Builder([] { return new TovraGroupControlLeaveRoom(kRoom); })
                                << kGroup << "3|" + kGroup;
    // A null conversation is allowed here and in the rows below: the message can still be built
    // and is valid, and it takes its id from the receiving side.
    QTest::newRow("delete room") << Builder([] {
        return new TovraGroupControlDeleteSecureRoom(nullptr);
    }) << kRoom << "6|" + kRoom;
    QTest::newRow("recall") << Builder([] {
        return new TovraGroupControlDeleteMessage(nullptr, QStringLiteral("msg-1"), true);
    }) << kOneToOne << "7|" + kOneToOne + "|msg-1|1";
    QTest::newRow("delete message") << Builder([] {
        return new TovraGroupControlDeleteMessage(nullptr, QStringLiteral("msg-2"), false);
    }) << kRoom << "7|" + kRoom + "|msg-2|0";
    QTest::newRow("attributes") << Builder([] {
        return new TovraGroupControlMessageAttributes(
            nullptr, { { QStringLiteral("m1"), true }, { QStringLiteral("m2"), false } });
    }) << kOneToOne << "12|" + kOneToOne + "|m1=1|m2=0";
    // An empty list is a valid message, unlike a member change with two empty lists.
    QTest::newRow("attributes, none")
        << Builder([] { return new TovraGroupControlMessageAttributes(nullptr, {}); }) << kOneToOne
        << "12|" + kOneToOne;
    // Recovery messages belong to no conversation once received.
    QTest::newRow("recovery request")
        << Builder([] { return new TovraGroupControlSyncRecoveryReq(QStringLiteral("ref-1")); })
        << kRoom << "8||ref-1";
    QTest::newRow("recovery request, null reference")
        << Builder([] { return new TovraGroupControlSyncRecoveryReq(QString()); }) << kRoom
        << "8||";
    // The commands 1, 2 and 3 from logEvent() come back as 0, since the body does not carry them.
    // The time -1 survives, because it is widened for the wire and cut back to 32 bits on receipt.
    QTest::newRow("recovery response") << Builder([] {
        return new TovraGroupControlSyncRecoveryRsp(
            { logEvent(1, 100), logEvent(2, -1), logEvent(3, 7) });
    }) << kRoom << "9||11:bb:u11:d11:4001:0:100|22:cc:u22:d22:4002:0:-1|33:dd:u33:d33:4003:0:7";
    // The body is filled and parses, yet the factory gives null for it, so this row ends before
    // the comparison of the rebuilt bytes.
    QTest::newRow("sync request is built but not read")
        << Builder([] { return new TovraGroupControlSyncMsgAttribsReq; }) << kRoom << "null";
}

void tst_TovraControlMessages::roundTrip()
{
    QFETCH(Builder, build);
    QFETCH(QString, vGroupID);
    QFETCH(QString, expected);
    std::unique_ptr<TovraControlMessage> sent(build());
    // Checked first, because an invalid message serializes to an empty array and the next check
    // would then fail without naming the cause.
    QVERIFY(sent->isValid());
    const QByteArray bytes = sent->serialize();
    QVERIFY(!bytes.isEmpty());
    MessageBody body;
    QVERIFY(TovraWire::fromByteArray(bytes, &body));
    std::unique_ptr<TovraControlMessage> received(
        TovraControlMessage::fromMessageBody(body, vGroupID));
    // describe() accepts null, so the row that expects a refusal goes through the same comparison
    // as the others.
    QCOMPARE(describe(received.get()), expected);
    if (received) {
        // The factory marks nothing as our own; whoever receives the message has to call
        // setFromSelf() where it applies.
        QVERIFY(!received->isFromSelf());
        QCOMPARE(received->ctlMsgType(), sent->ctlMsgType());
        // Read back, the object builds the same body again (a null reference comes back empty,
        // which is sent).
        if (expected != QLatin1String("8||"))
            QCOMPARE(received->serialize(), bytes);
    }
}

void tst_TovraControlMessages::factoryRefuses_data()
{
    QTest::addColumn<BodyBuilder>("build");
    QTest::newRow("empty body") << BodyBuilder([] { return MessageBody(); });
    // The text is the name of a real command. It must not be read as one, since only the control
    // part of a body is looked at.
    QTest::newRow("text body") << BodyBuilder([] {
        MessageBody body;
        body.mutable_text()->set_text("leave room");
        return body;
    });
    // In protobuf, calling mutable_control() is enough to make the part present. The factory must
    // therefore look for an action inside it and not stop at has_control().
    QTest::newRow("control without action") << BodyBuilder([] {
        MessageBody body;
        body.mutable_control();
        return body;
    });
    QTest::newRow("attributes sync request") << BodyBuilder([] {
        MessageBody body;
        body.mutable_control()->mutable_messageattributessyncrequest();
        return body;
    });
}

void tst_TovraControlMessages::factoryRefuses()
{
    QFETCH(BodyBuilder, build);
    const MessageBody body = build();
    std::unique_ptr<TovraControlMessage> m(TovraControlMessage::fromMessageBody(body, kRoom));
    QVERIFY(!m);
    // The member lookup takes the same refused bodies and answers with an empty list, so a caller
    // needn't ask the factory first.
    QVERIFY(TovraControlMessage::activeMemberUsers(body).isEmpty());
}

// Each row breaks one rule of isValid() and keeps the rest in order, so a failure points to that
// rule. The rules seen here are at least one moderator, no negative lifetime, and for the two edit
// messages at least one change.
void tst_TovraControlMessages::notSentWhenInvalid_data()
{
    QTest::addColumn<Builder>("build");
    QTest::newRow("no moderators") << Builder(
        [] { return new TovraGroupControlCreateSecureRoom(1, {}, 3600, {}, {}, 0, kRoom); });
    QTest::newRow("negative lifetime") << Builder([] {
        return new TovraGroupControlCreateSecureRoom(
            1, { QStringLiteral("id-a") }, -1, {}, {}, 0, kRoom);
    });
    // Values passed to the constructor are the current state and don't count as changes; only the
    // setters mark one.
    QTest::newRow("settings without a change") << Builder([] {
        return new TovraGroupControlChangeRoomConfiguration(
            { QStringLiteral("id-a") }, 3600, {}, {}, 0, kRoom);
    });
    // setTTL() ignores 59 because it is under a minute. The message is refused for having no
    // change, not for a bad lifetime.
    QTest::newRow("settings, lifetime below a minute") << Builder([] {
        auto *m = new TovraGroupControlChangeRoomConfiguration(
            { QStringLiteral("id-a") }, 3600, {}, {}, 0, kRoom);
        m->setTTL(59);
        return m;
    });
    // -1 does pass the setter and marks a change, so here isValid() itself has to refuse the
    // value.
    QTest::newRow("settings, negative lifetime set") << Builder([] {
        auto *m = new TovraGroupControlChangeRoomConfiguration(
            { QStringLiteral("id-a") }, 3600, {}, {}, 0, kRoom);
        m->setTTL(-1);
        return m;
    });
    QTest::newRow("members without a change") << Builder([] {
        return new TovraGroupControlChangeMembers(
            {}, {}, { QStringLiteral("id-a") }, 3600, {}, {}, 0, kRoom);
    });
    QTest::newRow("members without moderators") << Builder([] {
        return new TovraGroupControlChangeMembers(
            { QStringLiteral("id-c") }, {}, {}, 3600, {}, {}, 0, kRoom);
    });
}

void tst_TovraControlMessages::notSentWhenInvalid()
{
    QFETCH(Builder, build);
    std::unique_ptr<TovraControlMessage> m(build());
    QVERIFY(!m->isValid());
    // serialize() checks validity on its own, so a caller that forgets isValid() gets no bytes to
    // send and not a broken body.
    QVERIFY(m->serialize().isEmpty());
}

// 2 and 3 are the title and description entries. They appear for a room and are missing for a
// group and a one-to-one conversation.
void tst_TovraControlMessages::roomBodySettings_data()
{
    QTest::addColumn<QString>("vGroupID");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<QList<int>>("changes");
    QTest::newRow("room") << kRoom << true << QList<int> { 0, 1, 2, 3, 5 };
    QTest::newRow("group") << kGroup << false << QList<int> { 0, 1, 5 };
    QTest::newRow("one-to-one") << kOneToOne << false << QList<int> { 0, 1, 5 };
}

void tst_TovraControlMessages::roomBodySettings()
{
    QFETCH(QString, vGroupID);
    QFETCH(bool, titled);
    QFETCH(QList<int>, changes);
    // Empty title and description: a room sends them anyway.
    TovraGroupControlCreateSecureRoom room(
        1, { QStringLiteral("id-a") }, 3600, QString(), QString(), 0, vGroupID);
    const MessageBody body = parse(room.serialize());
    // A reference into body, so body has to stay alive and unchanged while it is used.
    const auto &state = body.control().update();
    QVERIFY(state.justcreated());
    QCOMPARE(changesOf(body), changes);
    QCOMPARE(state.settings().has_title(), titled);
    QCOMPARE(state.settings().has_desc(), titled);
    // The burn-on-read time is 0 here and must still be present: the reader can then tell "none"
    // from "not sent".
    QVERIFY(state.settings().has_ttl() && state.settings().has_bor());
}

// Changes are held as bits, so the received order and repeats are lost and sending uses one fixed
// order: 0, 1, 2, 3, 5, 4. For example, 5 and 2 become bits 1 and 4, together 5, and go out again
// as 2, 5.
void tst_TovraControlMessages::settingChangesKeepWireOrder_data()
{
    QTest::addColumn<QList<int>>("received");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("bits");
    QTest::newRow("title and masters") << QList<int> { 5, 2 } << QList<int> { 2, 5 } << 5;
    // Entry 4 is bit 16 and entry 5 is bit 1, which makes 17. The moderators entry, 5, goes out
    // before 4 although its number is higher.
    QTest::newRow("masters and meeting info") << QList<int> { 4, 5 } << QList<int> { 5, 4 } << 17;
    // All six bits give 1 + 2 + 4 + 8 + 16 + 32 = 63. The second 0 sets a bit that is already set
    // and is sent once.
    QTest::newRow("all, reversed, twice")
        << QList<int> { 5, 4, 3, 2, 1, 0, 0 } << QList<int> { 0, 1, 2, 3, 5, 4 } << 63;
    QTest::newRow("none") << QList<int> {} << QList<int> {} << 0;
}

void tst_TovraControlMessages::settingChangesKeepWireOrder()
{
    QFETCH(QList<int>, received);
    QFETCH(QList<int>, sent);
    QFETCH(int, bits);
    MessageBody in;
    auto *state = in.mutable_control()->mutable_update();
    // A message without moderators is invalid, so one member is flagged as master; otherwise the
    // validity check below would fail for a reason other than the changes.
    state->add_activemembers()->set_idhash("id-a");
    state->mutable_activemembers(0)->set_master(true);
    for (int value : received)
        state->add_changes(MessageBody_Control_Settings_Identifier(value));
    std::unique_ptr<TovraControlMessage> m(TovraControlMessage::fromMessageBody(in, kRoom));
    // An update that is neither marked as created nor names added or removed members is read as a
    // settings change, even with an empty change list. The check also comes before the cast below,
    // which relies on it.
    QCOMPARE(m->ctlMsgType(), TovraCtlMsg::kEditRoomSettings);
    auto *settings = static_cast<TovraGroupControlChangeRoomConfiguration *>(m.get());
    QCOMPARE(settings->changes(), bits);
    // With no bits set the message can be read but not sent again, so the order is compared only
    // for the other rows.
    QCOMPARE(settings->isValid(), bits != 0);
    if (bits != 0)
        QCOMPARE(changesOf(parse(settings->serialize())), sent);
}

void tst_TovraControlMessages::lifetimeSetters_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("storedTtl");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("valid");
    // The ignored value leaves the 7200 from the constructor in place and sets no bit, and without
    // a bit the message is not valid.
    QTest::newRow("half a minute is ignored") << 30 << 7200 << 0 << false;
    QTest::newRow("zero is ignored") << 0 << 7200 << 0 << false;
    // 60 is the smallest lifetime in the table that is taken. The 2 is the lifetime bit.
    QTest::newRow("one minute") << 60 << 60 << 2 << true;
    QTest::newRow("minus one is taken, then refused") << -1 << -1 << 2 << false;
}

void tst_TovraControlMessages::lifetimeSetters()
{
    QFETCH(int, ttl);
    QFETCH(int, storedTtl);
    QFETCH(int, bits);
    QFETCH(bool, valid);
    // Starts from 7200 so that a kept lifetime can't be mistaken for one of the tested values. The
    // burn-on-read time of -5 is for the check that follows.
    TovraGroupControlChangeRoomConfiguration m(
        { QStringLiteral("id-a") }, 7200, QString(), QString(), -5, kRoom);
    QCOMPARE(m.bor(), 0); // the value constructor clamps
    m.setTTL(ttl);
    QCOMPARE(m.ttl(), storedTtl);
    QCOMPARE(m.changes(), bits);
    QCOMPARE(m.isValid(), valid);

    // The setter does not clamp; the wire carries the value sign-extended.
    m.setTTL(3600);
    // The 3600 set just before is needed: after the rows that leave a lifetime of -1 the message
    // would still be invalid, and serialize() would give nothing to parse.
    m.setBOR(-5);
    QCOMPARE(m.bor(), -5);
    QVERIFY(m.changes() & TovraSettingChange::BOR);
    const MessageBody body = parse(m.serialize());
    // As an unsigned 64-bit number -5 is 18446744073709551611. A conversion by way of an unsigned
    // 32-bit value would give 4294967291 and fail here.
    QCOMPARE(quint64(body.control().update().settings().bor()), quint64(-5));
    // Read back, a negative burn-on-read time is none.
    std::unique_ptr<TovraControlMessage> back(TovraControlMessage::fromMessageBody(body, kRoom));
    // The cast goes to the room class, which the settings message is built on. The -5 is on the
    // wire, and reading clamps it just as the value constructor does.
    QCOMPARE(static_cast<TovraGroupControlCreateSecureRoom *>(back.get())->bor(), 0);
}

void tst_TovraControlMessages::removedMemberNotListedActive()
{
    // id-b is a moderator, is listed as a member below and is removed twice, so the test shows
    // that removal wins over both other roles.
    TovraGroupControlChangeMembers m({}, { QStringLiteral("id-b"), QStringLiteral("id-b") },
        { QStringLiteral("id-a"), QStringLiteral("id-b") }, 3600, {}, {}, 0, kRoom);
    m.appendMember({ QStringLiteral("id-a"), QStringLiteral("alice"), QByteArray("k") });
    m.appendMember({ QStringLiteral("id-b"), QStringLiteral("bob"), QByteArray("l") });
    m.appendMember({ QStringLiteral("ID-B"), QStringLiteral("bob2"), QByteArray("m") });
    const MessageBody body = parse(m.serialize());
    const auto &state = body.control().update();
    QVERIFY(!state.justcreated());
    // Three members were appended; id-b is left out, and id-a and ID-B remain in the order they
    // were added.
    QCOMPARE(state.activemembers_size(), 2);
    QCOMPARE(QString::fromStdString(state.activemembers(0).idhash()), QStringLiteral("id-a"));
    QVERIFY(state.activemembers(0).master());
    // The id comparison is exact: another spelling is another member.
    QCOMPARE(QString::fromStdString(state.activemembers(1).idhash()), QStringLiteral("ID-B"));
    QVERIFY(!state.activemembers(1).master());
    // Sent as given, duplicates included; a members message names no changed setting.
    QCOMPARE(state.deletedmembers_size(), 2);
    QCOMPARE(state.changes_size(), 0);
}

void tst_TovraControlMessages::receivedMemberListsLoseDuplicates()
{
    MessageBody in;
    auto *state = in.mutable_control()->mutable_update();
    // Of a repeated id the first place counts: c, d, c is read as c, d. Sending does not do this,
    // so the clean-up belongs to the receiving side.
    for (const char *id : { "id-c", "id-d", "id-c" })
        state->add_addedmembers(id);
    for (const char *id : { "id-e", "id-e" })
        state->add_deletedmembers(id);
    std::unique_ptr<TovraControlMessage> m(TovraControlMessage::fromMessageBody(in, kRoom));
    auto *members = dynamic_cast<TovraGroupControlChangeMembers *>(m.get());
    QVERIFY(members);
    QCOMPARE(members->addedMembers(), QStringList({ "id-c", "id-d" }));
    QCOMPARE(members->deletedMembers(), QStringList({ "id-e" }));
    // No settings in the body: no lifetime, no texts.
    QCOMPARE(members->ttl(), 0);
    QVERIFY(members->title().isEmpty());

    // Created wins over member lists.
    state->set_justcreated(true);
    // Together with the checks above this gives the order in which an update is judged: created
    // first, then added or removed members, and a settings change if neither applies. The reset
    // deletes the earlier object, so members must not be used from here on.
    m.reset(TovraControlMessage::fromMessageBody(in, kRoom));
    QCOMPARE(m->ctlMsgType(), TovraCtlMsg::kCreateRoom);
}

void tst_TovraControlMessages::bodyStartsWithSenderAndDropsOtherContent()
{
    TovraGroupControlLeaveRoom leave(kRoom);
    MessageBody body;
    // Stands for a body that is used again. toMessageBody() has to clear it, or the text would
    // travel along with the control message.
    body.mutable_text()->set_text("left over");
    leave.toMessageBody(body);
    QVERIFY(body.has_control());
    QVERIFY(!body.has_text());
    QVERIFY(body.control().has_leave());
    QCOMPARE(QString::fromStdString(body.senderusername()), m_self->getUserName());
    // Without this check the comparison above would also pass if both names were empty.
    QVERIFY(!m_self->getUserName().isEmpty());
    QCOMPARE(body.targetusers_size(), 0);
}

// The conversation has two members, bob and carol, and the one-to-one row expects just the first
// of them as target.
void tst_TovraControlMessages::peerNamedOnlyInOneToOne_data()
{
    QTest::addColumn<QString>("vGroupID");
    QTest::addColumn<bool>("withPeer");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("one-to-one") << kOneToOne << true << QStringList { "bob" };
    // An empty member list must not stop the message from being built; it goes out without a
    // target.
    QTest::newRow("one-to-one without members") << kOneToOne << false << QStringList {};
    QTest::newRow("room") << kRoom << true << QStringList {};
    QTest::newRow("group") << kGroup << true << QStringList {};
}

void tst_TovraControlMessages::peerNamedOnlyInOneToOne()
{
    QFETCH(QString, vGroupID);
    QFETCH(bool, withPeer);
    QFETCH(QStringList, targets);
    TovraConvo *convo = convoWith(
        vGroupID, withPeer ? QList<TovraUser *> { m_bob, m_carol } : QList<TovraUser *> {});
    // The messages are built from the convo but don't own it. The array is gone when this function
    // returns, before cleanup() closes the database.
    const std::unique_ptr<TovraControlMessage> messages[] = {
        std::make_unique<TovraGroupControlDeleteMessage>(convo, QStringLiteral("m1"), true),
        std::make_unique<TovraGroupControlDeleteSecureRoom>(convo),
        std::make_unique<TovraGroupControlMessageAttributes>(
            convo, QList<TovraMessageAttributes> { { QStringLiteral("m1"), true } }),
    };
    for (const auto &m : messages) {
        // Built for sending, these messages take their id from the conversation, unlike the rows
        // of roundTrip() that pass null.
        QCOMPARE(m->vGroupID(), vGroupID);
        const MessageBody body = parse(m->serialize());
        QStringList sentTargets;
        for (const std::string &name : body.targetusers())
            sentTargets << QString::fromStdString(name);
        QCOMPARE(sentTargets, targets);
    }
}

void tst_TovraControlMessages::optionalFieldsOnTheWire()
{
    // A deletion still says it is not a recall.
    MessageBody body = parse(TovraGroupControlDeleteMessage(nullptr, "m", false).serialize());
    // Presence and value are checked apart: a missing field would also read as false, so the
    // second check alone could not tell whether it was sent.
    QVERIFY(body.control().deletemsgrequest().has_isrecallmsg());
    QVERIFY(!body.control().deletemsgrequest().isrecallmsg());

    body = parse(TovraGroupControlMessageAttributes(nullptr, {}).serialize());
    // With no entries, the presence of the part is all that tells the receiver which message this
    // is.
    QVERIFY(body.control().has_messageattributesmsg());
    QCOMPARE(body.control().messageattributesmsg().attributes_size(), 0);

    // Null and empty references differ on the wire; received, both are empty, not null.
    body = parse(TovraGroupControlSyncRecoveryReq(QString()).serialize());
    QVERIFY(body.control().has_recoveryrequest());
    QVERIFY(!body.control().recoveryrequest().has_refid());
    // The room id passed here is not kept: a recovery request comes back without a conversation
    // id, as checked below.
    std::unique_ptr<TovraControlMessage> back(TovraControlMessage::fromMessageBody(body, kRoom));
    const QString refid = static_cast<TovraGroupControlSyncRecoveryReq *>(back.get())->refid();
    QVERIFY(refid.isEmpty() && !refid.isNull());
    QVERIFY(back->vGroupID().isEmpty());
    // QLatin1String("") makes a string that is empty but not null, and QString() one that is null.
    // The sender writes the field for the first and leaves it out for the second.
    body = parse(TovraGroupControlSyncRecoveryReq(QLatin1String("")).serialize());
    QVERIFY(body.control().recoveryrequest().has_refid());

    body = parse(TovraGroupControlSyncMsgAttribsReq().serialize());
    QVERIFY(body.control().has_messageattributessyncrequest());
}

void tst_TovraControlMessages::recoveryResponseWidthsAndCommands()
{
    const MessageBody body
        = parse(TovraGroupControlSyncRecoveryRsp({ logEvent(1, -1), logEvent(2, 5) }).serialize());
    const auto &responses = body.control().recoveryresponse().responses();
    QCOMPARE(responses.size(), 2);
    // The time of -1 is widened with its sign, so all 64 bits are set. Widening it as unsigned
    // would leave the upper 32 bits at zero.
    QCOMPARE(quint64(responses.Get(0).timestamp()), ~quint64(0));
    QCOMPARE(quint32(responses.Get(1).type()), 4002u);
    QVERIFY(!body.control().recoveryresponse().has_refresponse());

    // A peer's 64-bit time keeps its low 32 bits; the reference entry is not an event.
    MessageBody in;
    auto *response = in.mutable_control()->mutable_recoveryresponse();
    auto *info = response->add_responses();
    info->set_msgid("m");
    // 4294967296 + 5: the upper half is dropped on receipt and 5 is left, as checked below.
    info->set_timestamp((quint64(1) << 32) + 5);
    info->set_type(4003);
    response->mutable_refresponse()->set_msgid("ref");
    std::unique_ptr<TovraControlMessage> m(TovraControlMessage::fromMessageBody(in, kRoom));
    auto *rsp = dynamic_cast<TovraGroupControlSyncRecoveryRsp *>(m.get());
    QVERIFY(rsp);
    // One entry in the list plus the separate reference entry gives one event, not two.
    QCOMPARE(rsp->events().size(), 1);
    QCOMPARE(rsp->events().first().timestamp, 5);
    QCOMPARE(rsp->events().first().msgType, 4003);
    // The type 4003 belongs to command 3, but the reader doesn't work that out; the command stays
    // 0.
    QCOMPARE(rsp->events().first().ctlMsgType, 0);

    // Clears the entries and keeps the part itself, so the body is still read as a recovery
    // response, now with no events. The rsp pointer is dead after the reset that follows.
    in.mutable_control()->mutable_recoveryresponse()->clear_responses();
    m.reset(TovraControlMessage::fromMessageBody(in, kRoom));
    QVERIFY(static_cast<TovraGroupControlSyncRecoveryRsp *>(m.get())->events().isEmpty());
}

// An empty array does not always mean an invalid message: the history response is valid, has its
// command and still has no wire form.
void tst_TovraControlMessages::historyClassesHaveNoBody()
{
    QVERIFY(TovraGroupControlSyncHistoryReq().serialize().isEmpty());
    TovraGroupControlSyncHistoryRsp history({ logEvent(1, 100) });
    QVERIFY(history.isValid());
    QCOMPARE(history.ctlMsgType(), TovraCtlMsg::kHistoryResponse);
    QVERIFY(history.serialize().isEmpty());
}

// Each row gives a message, whether it is our own, the sender's name and the full text. The texts
// say "room" for a room id and "conversation" for any other, an empty one included.
void tst_TovraControlMessages::displayTexts_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<bool>("fromSelf");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("expected");

    // The id is copied into the inner function, because the Builder runs in the test, long after
    // this slot has returned. A captured reference would be dead by then.
    const auto room = [](const QString &id) { return Builder([id] { return newRoom(id); }); };
    QTest::newRow("created room") << room(kRoom) << false << "Ann"
                                  << "Ann created this room.";
    QTest::newRow("created group") << room(kGroup) << true << "Ann"
                                   << "Ann created this conversation.";
    QTest::newRow("created without id") << room(QString()) << false << "Ann"
                                        << "Ann created this conversation.";

    const auto leave = [](const QString &id) {
        return Builder([id] { return new TovraGroupControlLeaveRoom(id); });
    };
    QTest::newRow("left room") << leave(kRoom) << false << "Ann"
                               << "Ann has left this room.";
    QTest::newRow("left group") << leave(kGroup) << false << "Ann"
                                << "Ann has left this conversation.";
    QTest::newRow("left, no id") << leave({}) << true << "Ann"
                                 << "Ann has left this conversation.";
    // The constructor takes a conversation and not an id, so the row reads a body through the
    // factory to get a message with the room id.
    QTest::newRow("deleted room") << Builder([] {
        MessageBody body;
        body.mutable_control()->mutable_destroy();
        return TovraControlMessage::fromMessageBody(body, kRoom);
    }) << false << "Ann"
                                  << "Ann has deleted this room.";
    QTest::newRow("deleted one-to-one") << Builder([] {
        MessageBody body;
        body.mutable_control()->mutable_destroy();
        return TovraControlMessage::fromMessageBody(body, kOneToOne);
    }) << false << "Ann"
                                        << "Ann has deleted this conversation.";
    QTest::newRow("recalled") << Builder([] {
        return new TovraGroupControlDeleteMessage(nullptr, "m", true);
    }) << false << "Ann"
                              << "Ann has deleted this message.";
    QTest::newRow("attributes") << Builder([] {
        return new TovraGroupControlMessageAttributes(nullptr, {});
    }) << true << "Ann"
                                << "Ann has updated attributes on this message.";
    QTest::newRow("recovery request")
        << Builder([] { return new TovraGroupControlSyncRecoveryReq(QString()); }) << false << "Ann"
        << "Sync Recovery Request message received from Ann.";
    QTest::newRow("recovery response")
        << Builder([] { return new TovraGroupControlSyncRecoveryRsp(QList<DbMsgEvent> {}); })
        << false << "Ann"
        << "Sync Recovery Response message received from Ann.";
    QTest::newRow("history request")
        << Builder([] { return new TovraGroupControlSyncHistoryReq; }) << false << "Ann"
        << "Sync History Request message received from Ann.";
    QTest::newRow("history response")
        << Builder([] { return new TovraGroupControlSyncHistoryRsp; }) << false << "Ann"
        << "Sync History Response message received from Ann.";
    QTest::newRow("attributes sync request")
        << Builder([] { return new TovraGroupControlSyncMsgAttribsReq; }) << false << "Ann"
        << "Sync Message Attributes message received from Ann.";

    // Settings; the ids of bob and carol are put in by the test body for "@bob" and "@carol".
    const auto settings = [](const QString &id, int ttl, int bor,
                              std::function<void(TovraGroupControlChangeRoomConfiguration *)> set) {
        // Everything is copied, including the function that makes the changes, since the object is
        // built later. The lifetime, title and description passed to the constructor are no
        // changes and so appear in no text; what set() calls is what the row expects to see.
        return Builder([=] {
            auto *m = new TovraGroupControlChangeRoomConfiguration(
                { QStringLiteral("@bob") }, ttl, QStringLiteral("T"), QStringLiteral("D"), bor, id);
            set(m);
            return m;
        });
    };
    // The lines come in a fixed order, whatever the order of the setters. 7200 seconds are shown
    // as "2 Hours" and 60 as "1 Minute", with the unit in the singular.
    QTest::newRow("room, every setting")
        << settings(kRoom, 0, 0,
               [](auto *m) {
                   m->setTitle(QStringLiteral("Plans"));
                   m->setDescription(QStringLiteral("All of them"));
                   m->setTTL(7200);
                   m->setBOR(60);
                   m->setMasters({ QStringLiteral("@bob"), QStringLiteral("@carol") });
               })
        << false << "Ann"
        << "Ann has changed settings:\n\tRoom Name to 'Plans'.\n\tRoom Description to 'All of "
           "them'.\n\tRoom Expiration to 2 Hours.\n\tRoom Burn-On-Read to 1 Minute.\n\tRoom "
           "Moderators to Bob B, Carol C.";
    // The value was 0 already and is still reported, so setBOR() marks a change without comparing.
    // In a room 0 reads "Off".
    QTest::newRow("room, burn-on-read off")
        << settings(kRoom, 0, 0, [](auto *m) { m->setBOR(0); }) << true << "Ann"
        << "Ann has changed settings:\n\tRoom Burn-On-Read to Off.";
    // An id without a user adds no name but keeps the line, which leaves nothing between "to" and
    // the full stop.
    QTest::newRow("room, one unknown moderator")
        << settings(kRoom, 0, 0, [](auto *m) { m->setMasters({ QStringLiteral("nobody") }); })
        << false << "Ann"
        << "Ann has changed settings:\n\tRoom Moderator to .";
    // The plural follows the number of ids, 2, and not the single name that was found. Member
    // changes count differently, see the row with one known among the added.
    QTest::newRow("room, two moderators, one known")
        << settings(kRoom, 0, 0,
               [](auto *m) {
                   m->setMasters({ QStringLiteral("nobody"), QStringLiteral("@carol") });
               })
        << false << "Ann"
        << "Ann has changed settings:\n\tRoom Moderators to Carol C.";
    // This change has no line of its own, so the heading stands alone.
    QTest::newRow("room, meeting info only") << Builder([] {
        MessageBody body;
        auto *state = body.mutable_control()->mutable_update();
        state->add_changes(MessageBody_Control_Settings_Identifier_MEETINGINFO);
        return TovraControlMessage::fromMessageBody(body, kRoom);
    }) << false << "Ann"
                                             << "Ann has changed settings:";
    // The setter would ignore 30, but a received body does not pass through it. The change is
    // marked and the text still leaves out the expiration line.
    QTest::newRow("room, lifetime of half a minute received") << Builder([] {
        MessageBody body;
        auto *state = body.mutable_control()->mutable_update();
        state->mutable_settings()->set_ttl(30);
        state->add_changes(MessageBody_Control_Settings_Identifier_TTL);
        return TovraControlMessage::fromMessageBody(body, kRoom);
    }) << false << "Ann"
                                                              << "Ann has changed settings:";
    // In a group, lifetimes are each member's own, so the text speaks to "You" and appears for our
    // own messages. 86400 * 3 seconds are 3 days, and the title is passed over.
    QTest::newRow("group, own lifetimes")
        << settings(kGroup, 0, 0,
               [](auto *m) {
                   m->setTTL(86400 * 3);
                   m->setBOR(45);
                   m->setTitle(QStringLiteral("ignored"));
               })
        << true << "Ann"
        << "Ann has changed settings:\n\tYou changed your expiration time to 3 Days.\n\tYou "
           "changed your Burn-on-read time to 45 Seconds.";
    QTest::newRow("group, own lifetime disabled")
        << settings(kGroup, 0, 0, [](auto *m) { m->setBOR(-1); }) << true << "Ann"
        << "Ann has changed settings:\n\tYou changed your Burn-on-read time to Disabled.";
    // Nothing is left to say, so the whole text is empty. A room would still show the heading.
    QTest::newRow("group, own title only")
        << settings(kGroup, 0, 0, [](auto *m) { m->setTitle(QStringLiteral("x")); }) << true
        << "Ann"
        << "";
    QTest::newRow("group, another member")
        << settings(kGroup, 0, 0, [](auto *m) { m->setTTL(3600); }) << false << "Ann"
        << "";
    // Empty even for our own change, which is where a one-to-one conversation differs from a
    // group.
    QTest::newRow("one-to-one") << settings(kOneToOne, 0, 0, [](auto *m) { m->setTTL(3600); })
                                << true << "Ann"
                                << "";

    const auto members = [](const QString &id, QStringList added, QStringList removed) {
        return Builder([=] {
            return new TovraGroupControlChangeMembers(
                added, removed, { QStringLiteral("@bob") }, 3600, {}, {}, 0, id);
        });
    };
    // carol is in both lists and is reported in both lines. Each list picks singular or plural for
    // itself.
    QTest::newRow("members added and removed")
        << members(kRoom, { "@bob", "@carol" }, { "@carol" }) << false << "Ann"
        << "Ann has changed membership :\n\tAdded members Bob B, Carol C to room.\n\tRemoved "
           "member Carol C from room.";
    // "member" is singular because the names found are counted, 1, and not the ids, 2.
    QTest::newRow("one known among the added")
        << members(kGroup, { "nobody", "@bob" }, {}) << false << "Ann"
        << "Ann has changed membership :\n\tAdded member Bob B to conversation.";
    // A list without a single known name loses its line altogether, unlike the moderators line,
    // which stays with an empty name.
    QTest::newRow("no known member") << members(kRoom, { "nobody" }, { "none" }) << false << "Ann"
                                     << "Ann has changed membership :";

    // Markers inside names and titles are text, not places to fill.
    QTest::newRow("markers in sender and title")
        << settings(kRoom, 0, 0, [](auto *m) { m->setTitle(QStringLiteral("%1 and %2")); }) << false
        << "Ann %1 %2"
        << "Ann %1 %2 has changed settings:\n\tRoom Name to '%1 and %2'.";
    // Chained QString::arg() calls would go wrong here: once the sender "%2" is in the text, the
    // next call could take that for a place to fill. The name "%1 %3" tries the same from the
    // other side.
    QTest::newRow("markers in a member's name")
        << members(kRoom, { "@percent" }, {}) << false << "%2"
        << "%2 has changed membership :\n\tAdded member %1 %3 to room.";
    QTest::newRow("markers in a moderator's name")
        << settings(kRoom, 0, 0, [](auto *m) { m->setMasters({ QStringLiteral("@percent") }); })
        << false << "%3"
        << "%3 has changed settings:\n\tRoom Moderator to %1 %3.";
    QTest::newRow("markers in a creator's name") << room(kRoom) << false << "%2 %1"
                                                 << "%2 %1 created this room.";
}

void tst_TovraControlMessages::displayTexts()
{
    QFETCH(Builder, build);
    QFETCH(bool, fromSelf);
    QFETCH(QString, sender);
    QFETCH(QString, expected);

    // Created here and not in init(), since no other test needs a user whose name holds markers.
    // It has to exist before the text is built, or the id finds no name.
    TovraUser *percent = contact(QStringLiteral("percent"));
    QVERIFY(percent);
    percent->userCustomName = QStringLiteral("%1 %3");
    // Rebuild the object with real user ids in place of the "@name" stand-ins.
    const QHash<QString, QString> ids { { QStringLiteral("@bob"), m_bob->userId() },
        { QStringLiteral("@carol"), m_carol->userId() },
        { QStringLiteral("@percent"), percent->userId() } };
    // An id without an entry is passed on as it is, so "nobody" stays unknown and tests the
    // missing-user case.
    const auto real = [&ids](const QStringList &list) {
        QStringList out;
        for (const QString &id : list)
            out << ids.value(id, id);
        return out;
    };
    std::unique_ptr<TovraControlMessage> m(build());
    QVERIFY(m);
    // The lists are replaced by building a new object from the old one's getters. All of them are
    // read before reset() deletes the old object; changed must not be used afterwards.
    if (auto *changed = dynamic_cast<TovraGroupControlChangeMembers *>(m.get())) {
        m.reset(new TovraGroupControlChangeMembers(real(changed->addedMembers()),
            real(changed->deletedMembers()), real(changed->masters()), changed->ttl(),
            changed->title(), changed->desc(), changed->bor(), changed->vGroupID()));
    } else if (auto *settings = dynamic_cast<TovraGroupControlChangeRoomConfiguration *>(m.get())) {
        // Without this condition setMasters() would mark a moderator change on every settings row
        // and add a line that the expected text does not have.
        if (settings->changes() & TovraSettingChange::MASTERS)
            settings->setMasters(real(settings->masters()));
    }
    // Set after the exchange above, because a rebuilt object would not have the flag.
    m->setFromSelf(fromSelf);
    QCOMPARE(m->displayText(sender), expected);
}

void tst_TovraControlMessages::activeMemberUsers_data()
{
    // Members as "id|name"; "@x" stands for the user id of x, "self" for the signed-in user's.
    QTest::addColumn<QStringList>("members");
    // The expected names are user names in the order of the members, not the custom names from
    // init().
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("known by id") << QStringList { "@bob|", "@carol|carol" }
                                 << QStringList { "bob", "carol" };
    QTest::newRow("only the self user") << QStringList { "@self|" } << QStringList {};
    QTest::newRow("self left out, others kept")
        << QStringList { "@bob|bob", "@self|", "@carol|" } << QStringList { "bob", "carol" };
    // The id is tried first, then the name. This is how a contact is found whose id is not known
    // here.
    QTest::newRow("unknown id, known name")
        << QStringList { "unknown-id|bob" } << QStringList { "bob" };
    // With neither a known id nor a name the entry is skipped, and the ones after it are still
    // read.
    QTest::newRow("unknown id, no name: corrupt")
        << QStringList { "unknown-id|", "@carol|" } << QStringList { "carol" };
    QTest::newRow("duplicates kept")
        << QStringList { "@bob|", "@bob|" } << QStringList { "bob", "bob" };
    // A name that matches nobody creates a user, so reading a member list can add to the database.
    QTest::newRow("unknown name becomes a user")
        << QStringList { "unknown-id|dora" } << QStringList { "dora" };
    // The marker is replaced in the name as well, so the member is called by our own user id. The
    // entry is dropped and bob is kept.
    QTest::newRow("named like our own id: corrupt")
        << QStringList { "unknown-id|@self", "@bob|" } << QStringList { "bob" };
}

void tst_TovraControlMessages::activeMemberUsers()
{
    QFETCH(QStringList, members);
    QFETCH(QStringList, expected);
    const QHash<QString, QString> ids { { QStringLiteral("@bob"), m_bob->userId() },
        { QStringLiteral("@carol"), m_carol->userId() },
        { QStringLiteral("@self"), m_self->userId() } };
    // An empty id would make the "@self" rows pass an entry without an id, and they would no
    // longer test the self user.
    QVERIFY(!m_self->userId().isEmpty());

    MessageBody body;
    auto *state = body.mutable_control()->mutable_update();
    for (const QString &entry : members) {
        // split() keeps empty parts, so "@bob|" gives "@bob" and "" and parts[1] exists. Every
        // entry needs its bar, even without a name.
        const QStringList parts = entry.split(QLatin1Char('|'));
        auto *member = state->add_activemembers();
        member->set_idhash(ids.value(parts[0], parts[0]).toStdString());
        member->set_name(ids.value(parts[1], parts[1]).toStdString());
    }
    QStringList names;
    for (TovraUser *user : TovraControlMessage::activeMemberUsers(body)) {
        QVERIFY(user);
        names << user->getUserName();
    }
    QCOMPARE(names, expected);

    // The same members in another action count for nothing.
    body.mutable_control()->mutable_leave();
    QVERIFY(TovraControlMessage::activeMemberUsers(body).isEmpty());
}

// Runs with a QCoreApplication and no display. The moc file has to be included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TovraControlMessages)
#include "tst_TovraControlMessages.moc"
