// Call messages against a signed-in core-library session and an encrypted database: bodies built
// from values and read back, received bodies with fields left out, what is refused, the targets
// of a body, the caller's version check, the texts that describe a call, and what the screens
// read of a call message.

#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/control/TovraCallMessageInfo.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/TovraTestHosts.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace TovraCore;

using Msg = std::shared_ptr<TovraAudioVideoControlMessage>;
using MsgBuilder = std::function<Msg()>;
using BodyBuilder = std::function<MessageBody()>;
// QTest keeps row data by meta-type, so the two builder types are declared here, ahead of the
// first addColumn that uses them. Rows hold callables rather than finished objects, so a message
// or body is built only when its row runs, after init() has opened the database.
Q_DECLARE_METATYPE(MsgBuilder)
Q_DECLARE_METATYPE(BodyBuilder)

namespace {

// Bytes that do not parse give an empty body. A caller's check for a call message then fails
// plainly instead of passing on the fields read before the error.
MessageBody parse(const QByteArray &bytes)
{
    MessageBody body;
    if (!TovraWire::fromByteArray(bytes, &body))
        body.Clear();
    return body;
}

// Every value a call message holds, as one line, so that two messages compare whole.
QString describe(const TovraAudioVideoControlMessage *m)
{
    // fromMessageBody may answer null, and a word in its place turns that into a readable mismatch
    // in QCOMPARE instead of a crash.
    if (!m)
        return QStringLiteral("null");
    // Eleven fields, ten separators, in the order the expected strings of receivedFields_data()
    // rely on. A new field must be added in both places. The key is written in hex so that zero
    // bytes show: the bytes 0 and 1 read "0001". A completed call of 12 seconds reads
    // "1|1|||||start-msg||12|2|start-msg".
    return QStringList { QString::number(m->msgType()), QString::number(m->callStatus()),
        m->callId(), QString::fromLatin1(m->callKey().toHex()), m->callUri(),
        m->participants().join(QLatin1Char(',')), m->msgId(), m->inviteMsgId(),
        QString::number(m->callDuration()), QString::number(m->version()), m->callStartMsgId() }
        .join(QLatin1Char('|'));
}

// The mere call selects the call message in the body, even if nothing is set in it afterwards; the
// row "call message without content" rests on that. The pointer belongs to the body and must not
// outlive it.
MessageBody_CallMessage *callOf(MessageBody &body)
{
    return body.mutable_callmessage();
}

// The key begins with a zero byte and holds one above 0x7f, so a key cut at the first zero or sent
// through a text conversion would not survive the round trip.
const QByteArray kKey = QByteArray::fromHex("00ff10203040");

} // namespace

// The fixture is set up once for the whole program, while the database is opened and closed around
// every row by init() and cleanup(). Rows therefore share no users or conversations, and each
// builds what it needs.
class tst_TovraAudioVideoControlMessage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // QTest pairs a test with its rows by the _data suffix alone, so the two slots have to be
    // renamed together.
    void wireRoundTrip_data();
    void wireRoundTrip();
    void receivedFields_data();
    void receivedFields();
    void notACallMessage_data();
    void notACallMessage();
    void fieldsOnTheWire_data();
    void fieldsOnTheWire();
    void targets_data();
    void targets();
    void bodyReplacesOtherContent();
    void supportedVersion_data();
    void supportedVersion();

    void descriptions_data();
    void descriptions();
    void descriptionsWithoutSenderOrConvo();

    void callMessageInfo_data();
    void callMessageInfo();
    void callMessageInfoFromStoredMessage();

private:
    // Null when the user could not be created; init() checks for it.
    TovraUser *contact(const QString &name, const QString &shownName);
    // The result is not the caller's to delete.
    TovraConvo *convo(const QString &vGroupID, const QString &title, qint32 type,
        const QList<TovraUser *> &users);

    // Must be set up before any database can be opened, and outlives all the rows.
    ModelTest::Fixture m_fixture;
    // These three are set anew by init() for each row. A _data function runs before init(), so it
    // must not read them; its rows name users by text instead.
    TovraUser *m_self = nullptr;
    TovraUser *m_bob = nullptr;
    TovraUser *m_carol = nullptr;
};

void tst_TovraAudioVideoControlMessage::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_TovraAudioVideoControlMessage::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_TovraAudioVideoControlMessage::init()
{
    // The database comes first: the signed-in user and the contacts below are records looked up or
    // made in it.
    QVERIFY(m_fixture.openDatabase());
    m_self = TovraUser::getSelfUser();
    QVERIFY(m_self);
    // The shown names differ from the user names, so the expected texts in descriptions_data()
    // prove that a description shows "Alice A" or "Bob B" and not "bob".
    m_self->userCustomName = QStringLiteral("Alice A");
    m_bob = contact(QStringLiteral("bob"), QStringLiteral("Bob B"));
    m_carol = contact(QStringLiteral("carol"), QStringLiteral("Carol C"));
    // A failure here makes QTest skip the row's test function, so the tests use the three users
    // without checking them again.
    QVERIFY(m_bob && m_carol);
}

void tst_TovraAudioVideoControlMessage::cleanup()
{
    // Closing also ends the conversations made by convo(), so no pointer to one may be kept past
    // its row.
    m_fixture.closeDatabase();
}

TovraUser *tst_TovraAudioVideoControlMessage::contact(const QString &name, const QString &shownName)
{
    int status = 0;
    TovraUser *user = TovraUser::createUserWithUsername(name, &status);
    if (user)
        user->userCustomName = shownName;
    return user;
}

// Makes a conversation with the given members and type. The members are listed as given: the
// signed-in user is not added, which lets a test build one that holds nobody else.
TovraConvo *tst_TovraAudioVideoControlMessage::convo(
    const QString &vGroupID, const QString &title, qint32 type, const QList<TovraUser *> &users)
{
    // Listed by the conversation list, which the database close reaps.
    auto *c = new TovraConvo(vGroupID, title, users, 3600, type, false, 0);
    // Without a title the tag is left untouched, which is what makes a room "untitled" for the
    // descriptions.
    if (!title.isEmpty())
        c->setVGroupTag(title);
    return c;
}

// One row for each shape a sender can build: starts with and without an invitation, the summaries
// and the silent ring.
void tst_TovraAudioVideoControlMessage::wireRoundTrip_data()
{
    QTest::addColumn<MsgBuilder>("build");
    // The names are out of alphabetical order and one is not ASCII, so sorting them or using the
    // wrong text encoding on the way would show.
    const QStringList people { QStringLiteral("bob"), QStringLiteral("zoë"),
        QStringLiteral("alice") };
    // Captured by value, since the builder runs after this function and its local list are gone.
    // The key has static storage and needs no capture.
    QTest::newRow("call start") << MsgBuilder([=] {
        return std::make_shared<TovraAudioVideoControlMessage>(TOVRA_AV_MSG_CALLSTART,
            QStringLiteral("event-1"), kKey, QStringLiteral("relay.example:443"), people,
            QString());
    });
    // The last argument, the id of the meeting's start message, is the one thing that turns a
    // start into an invitation; plain starts pass an empty string there.
    QTest::newRow("meeting invitation") << MsgBuilder([=] {
        return std::make_shared<TovraAudioVideoControlMessage>(TOVRA_AV_MSG_CALLSTART,
            QStringLiteral("event-2"), kKey, QStringLiteral("relay"), people,
            QStringLiteral("start-msg"));
    });
    // Empty values must come back as empty, not as a missing message: the start itself still has
    // to be on the wire.
    QTest::newRow("call start with nothing in it") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_CALLSTART, QString(), QByteArray(), QString(), QStringList(), QString());
    });
    // The duration does not fit in 32 bits. Cut to that width, 5000000000 would come back as
    // 705032704.
    QTest::newRow("completed with a duration") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_COMPLETEDCALL, QStringLiteral("start-msg"), qint64(5000000000));
    });
    // A cancelled call has no kind of its own on this side: it is a completed call whose duration
    // is 0, and descriptions() tells the two apart by that.
    QTest::newRow("cancelled") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_COMPLETEDCALL, QStringLiteral("start-msg"), qint64(0));
    });
    QTest::newRow("missed") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_MISSEDCALL, QStringLiteral("start-msg"), qint64(0));
    });
    // The duration is not zero here, to show that it travels with every kind of summary and not
    // just with a completed call.
    QTest::newRow("declined") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_DECLINEDCALL, QStringLiteral("start-msg"), qint64(3));
    });
    // The failed kind is 5 while its status on the wire is 4, so this row passes only if both
    // directions translate between them.
    QTest::newRow("failed after the answer") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_FAILEDCALL, QStringLiteral("start-msg"), qint64(0));
    });
    QTest::newRow("silent ring") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_SILENTRING, QStringLiteral("start-msg"));
    });
}

// Sends a built message through bytes and back, then compares all the fields describe() lists. The
// original is the expected value, so a new row needs no expected text.
void tst_TovraAudioVideoControlMessage::wireRoundTrip()
{
    QFETCH(MsgBuilder, build);
    const Msg sent = build();
    const QByteArray bytes = sent->serialize({ m_bob });
    QVERIFY(!bytes.isEmpty());
    const MessageBody body = parse(bytes);
    QVERIFY(body.has_callmessage());
    // fromMessageBody hands over a new object, which the test has to delete.
    const std::unique_ptr<TovraAudioVideoControlMessage> received(
        TovraAudioVideoControlMessage::fromMessageBody(body));
    QCOMPARE(describe(received.get()), describe(sent.get()));
    // Holds for summaries and silent rings too, though they carry no version on the wire: they are
    // read as version 2.
    QVERIFY(received->isSupportedVersion());
}

// Bodies are made field by field here, not by the message class, so that they can hold what the
// class itself would not write: missing fields, a status in a start, a duration in a start.
void tst_TovraAudioVideoControlMessage::receivedFields_data()
{
    QTest::addColumn<BodyBuilder>("build");
    QTest::addColumn<QString>("expected");
    // msgType|callStatus|callId|key|uri|participants|msgId|inviteMsgId|duration|version|startId
    QTest::newRow("start without version is version 1") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallStart *s = callOf(b)->mutable_startinfo();
        s->set_eventid("e");
        // The length is given because the key starts with a zero byte; taken as a plain C string
        // it would be empty.
        s->set_meetingkey(std::string("\x00\x01", 2));
        s->set_hostip("h");
        s->add_listofparticipants("bob");
        s->add_listofparticipants("alice");
        return b;
    }) << "0|0|e|0001|h|bob,alice|||0|1|";
    // With no fields at all it is still a start, as the kind comes from which part of the call
    // message is present and not from its values. The absent version again reads as 1.
    QTest::newRow("start with nothing set") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_startinfo();
        return b;
    }) << "0|0|||||||0|1|";
    // The start says MISSED, yet kind and status both stay 0: for a start, neither depends on the
    // status field.
    QTest::newRow("wire status of a start is not read") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallStart *s = callOf(b)->mutable_startinfo();
        s->set_status(MessageBody_CallMessage_CallStatus_MISSED);
        s->set_version(2);
        return b;
    }) << "0|0|||||||0|2|";
    // The duration of 77 reads as 0, and the second address does not fill in for the missing first
    // one, so the address stays empty.
    QTest::newRow("start ignores its duration and second address") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallStart *s = callOf(b)->mutable_startinfo();
        s->set_callduration(77);
        s->set_hostipvsix("::1");
        s->set_version(2);
        return b;
    }) << "0|0|||||||0|2|";
    // The id appears twice in the expected line: as the invitation's own field and as the start
    // id. In a plain start both are empty.
    QTest::newRow("invitation names the meeting's start") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallStart *s = callOf(b)->mutable_startinfo();
        s->set_invitemsgid("meeting-start");
        s->set_version(2);
        return b;
    }) << "0|0||||||meeting-start|0|2|meeting-start";
    // Three characters in five bytes; read one byte per character, the name would come back five
    // characters long.
    QTest::newRow("participant names in UTF-8") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallStart *s = callOf(b)->mutable_startinfo();
        s->add_listofparticipants("z\xc3\xb6\xc3\xab");
        s->set_version(2);
        return b;
    }) << QString::fromUtf8("0|0||||z\xc3\xb6\xc3\xab|||0|2|");
    // The summary's one id is both the message id and the start id. It has no version field, so
    // the 2 in the expected line is supplied by the reader.
    QTest::newRow("summary without status is completed") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallSummary *s = callOf(b)->mutable_summary();
        s->set_msgid("start-msg");
        s->set_callduration(12);
        return b;
    }) << "1|1|||||start-msg||12|2|start-msg";
    // CANCELED on the wire becomes kind 3, the declined call, and not the cancelled call of the
    // descriptions, which is kind 1 with a duration of 0.
    QTest::newRow("summary without duration") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallSummary *s = callOf(b)->mutable_summary();
        s->set_status(MessageBody_CallMessage_CallStatus_CANCELED);
        s->set_msgid("m");
        return b;
    }) << "3|3|||||m||0|2|m";
    // Kind and status are those of a start, but the version is 2, where a real start without a
    // version would read as 1.
    QTest::newRow("summary with status START is a start") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_summary()->set_status(MessageBody_CallMessage_CallStatus_START);
        return b;
    }) << "0|0|||||||0|2|";
    // Its own kind: the wire status 4 is not the silent ring's kind 4.
    QTest::newRow("failed summary") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallSummary *s = callOf(b)->mutable_summary();
        s->set_status(MessageBody_CallMessage_CallStatus_FAILED);
        s->set_msgid("m");
        return b;
    }) << "5|4|||||m||0|2|m";
    // With neither status nor id it still reads as a completed call, and both ids stay empty.
    QTest::newRow("empty summary") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_summary();
        return b;
    }) << "1|1|||||||0|2|";
    // The status stays 0 because a silent ring has none. Like a summary, it gives its single id as
    // message id and start id.
    QTest::newRow("silent ring") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_synccall()->set_msgid("start-msg");
        return b;
    }) << "4|0|||||start-msg||0|2|start-msg";
    // The missing id does not make the message invalid; it is the receiver's part to look for an
    // empty start id.
    QTest::newRow("silent ring without id") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_synccall();
        return b;
    }) << "4|0|||||||0|2|";
}

// Compares the whole described line, so a row also fails when a field it does not mention gets a
// value.
void tst_TovraAudioVideoControlMessage::receivedFields()
{
    QFETCH(BodyBuilder, build);
    QFETCH(QString, expected);
    // Read as it arrives: through the wire, not from the built object.
    QByteArray bytes;
    QVERIFY(TovraWire::toByteArray(build(), &bytes));
    const std::unique_ptr<TovraAudioVideoControlMessage> m(
        TovraAudioVideoControlMessage::fromMessageBody(parse(bytes)));
    QCOMPARE(describe(m.get()), expected);
}

void tst_TovraAudioVideoControlMessage::notACallMessage_data()
{
    // Other kinds of body come first; the last row is the one that looks like a call message from
    // outside.
    QTest::addColumn<BodyBuilder>("build");
    QTest::newRow("empty body") << BodyBuilder([] { return MessageBody(); });
    QTest::newRow("text") << BodyBuilder([] {
        MessageBody b;
        b.mutable_text()->set_text("hello");
        return b;
    });
    QTest::newRow("control") << BodyBuilder([] {
        MessageBody b;
        b.mutable_control();
        return b;
    });
    // The body says it is a call message but names neither start, summary nor ring. A check of the
    // outer kind alone would accept it.
    QTest::newRow("call message without content") << BodyBuilder([] {
        MessageBody b;
        callOf(b);
        return b;
    });
}

void tst_TovraAudioVideoControlMessage::notACallMessage()
{
    QFETCH(BodyBuilder, build);
    const MessageBody body = build();
    // Null is the answer for every body that is not a call message; nothing is allocated, so
    // nothing has to be deleted.
    QVERIFY(!TovraAudioVideoControlMessage::fromMessageBody(body));
    const TovraCallMessageInfo info = TovraCallMessageInfo::fromMessageBody(body);
    QVERIFY(!info.isCallMessage());
    // The marker is -1 because 0 is already the kind of a call start.
    QCOMPARE(info.subType(), -1);
    QVERIFY(info.callStartMsgId().isEmpty());
}

void tst_TovraAudioVideoControlMessage::fieldsOnTheWire_data()
{
    QTest::addColumn<MsgBuilder>("build");
    // Which part of the call message is filled: start, summary or silent ring. Held as an int so
    // that the column needs no meta-type of its own.
    QTest::addColumn<int>("contentCase");
    // Which optional fields are written, as a set of names.
    QTest::addColumn<QStringList>("present");
    // A start writes these five even when their values are empty. The version matters most: left
    // out, the receiver would read it as 1 and refuse the call. The order is that of the table in
    // fieldsOnTheWire(), since the lists are compared in order.
    const QStringList startFields { "eventID", "meetingKey", "hostIP", "status", "version" };
    QTest::newRow("empty start writes its fields, no invitation") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_CALLSTART, QString(), QByteArray(), QString(), QStringList(), QString());
    }) << int(MessageBody_CallMessage::kStartInfo) << startFields;
    // The invitation id is the one field of a start written only when it has a value, so a
    // receiver can tell an invitation from a plain start by its presence.
    QTest::newRow("invitation written when set") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(TOVRA_AV_MSG_CALLSTART,
            QStringLiteral("e"), kKey, QStringLiteral("h"), QStringList(), QStringLiteral("inv"));
    }) << int(MessageBody_CallMessage::kStartInfo)
                                                 << (startFields + QStringList { "inviteMsgId" });
    // An empty id and a duration of 0 are both written: presence on the wire does not depend on
    // the value.
    QTest::newRow("summary writes all three") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_MISSEDCALL, QString(), qint64(0));
    }) << int(MessageBody_CallMessage::kSummary)
                                              << QStringList { "status", "msgID", "callDuration" };
    QTest::newRow("silent ring") << MsgBuilder([] {
        return std::make_shared<TovraAudioVideoControlMessage>(
            TOVRA_AV_MSG_SILENTRING, QStringLiteral("m"));
    }) << int(MessageBody_CallMessage::kSyncCall)
                                 << QStringList { "msgID" };
}

// Looks at field presence, which the round trip cannot see: there, a field left out and a field
// written with its default can read the same.
void tst_TovraAudioVideoControlMessage::fieldsOnTheWire()
{
    QFETCH(MsgBuilder, build);
    QFETCH(int, contentCase);
    QFETCH(QStringList, present);
    const MessageBody body = parse(build()->serialize({}));
    QCOMPARE(int(body.callmessage().content_case()), contentCase);
    QStringList written;
    if (body.callmessage().has_startinfo()) {
        const MessageBody_CallMessage_CallStart &s = body.callmessage().startinfo();
        // The second address and the duration are listed although no row expects them, so that
        // writing either one would add a name and fail the row.
        const std::pair<const char *, bool> fields[]
            = { { "eventID", s.has_eventid() }, { "meetingKey", s.has_meetingkey() },
                  { "hostIP", s.has_hostip() }, { "status", s.has_status() },
                  { "version", s.has_version() }, { "inviteMsgId", s.has_invitemsgid() },
                  { "hostipvSix", s.has_hostipvsix() }, { "callDuration", s.has_callduration() } };
        for (const auto &field : fields)
            if (field.second)
                written << QString::fromLatin1(field.first);
        // Checked for every start, whatever the row: our own starts carry version 2 and the status
        // of a start, 0.
        QCOMPARE(s.version(), quint64(2));
        QCOMPARE(int(s.status()), 0);
    } else if (body.callmessage().has_summary()) {
        const MessageBody_CallMessage_CallSummary &s = body.callmessage().summary();
        const std::pair<const char *, bool> fields[] = { { "status", s.has_status() },
            { "msgID", s.has_msgid() }, { "callDuration", s.has_callduration() } };
        for (const auto &field : fields)
            if (field.second)
                written << QString::fromLatin1(field.first);
    } else if (body.callmessage().synccall().has_msgid()) {
        written << QStringLiteral("msgID");
    }
    // The names were added in table order, so a row has to list its fields in that order and not
    // just name the right ones.
    QCOMPARE(written, present);
}

void tst_TovraAudioVideoControlMessage::targets_data()
{
    // Users are given by name because the rows are made before init() has created them; targets()
    // turns the names into users.
    QTest::addColumn<QStringList>("targetNames");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QStringList() << QStringList();
    // The signed-in user is left out of the written targets, so a list with nobody else becomes
    // empty, which is not an error.
    QTest::newRow("only the signed-in user") << QStringList { "self" } << QStringList();
    QTest::newRow("peer") << QStringList { "bob" } << QStringList { "bob" };
    QTest::newRow("self among others keeps order")
        << QStringList { "carol", "self", "bob" } << QStringList { "carol", "bob" };
}

void tst_TovraAudioVideoControlMessage::targets()
{
    QFETCH(QStringList, targetNames);
    QFETCH(QStringList, expected);
    QList<TovraUser *> users;
    // Any name other than "self" and "bob" stands for Carol, so a row with a further user needs a
    // branch of its own here.
    for (const QString &name : targetNames)
        users << (name == QLatin1String("self") ? m_self
                : name == QLatin1String("bob")  ? m_bob
                                                : m_carol);
    const TovraAudioVideoControlMessage m(
        TOVRA_AV_MSG_COMPLETEDCALL, QStringLiteral("start-msg"), qint64(9));
    const MessageBody body = parse(m.serialize(users));
    // The sender is the signed-in user even when the targets are empty or include that user.
    QCOMPARE(QString::fromStdString(body.senderusername()), m_self->getUserName());
    QStringList written;
    // Compared as a list, not as a set: carol, self, bob must come out as carol, bob.
    for (const std::string &name : body.targetusers())
        written << QString::fromStdString(name);
    QCOMPARE(written, expected);
}

// toMessageBody fills a body the caller supplies, which may have been used before. Nothing of the
// earlier content may remain in what is sent.
void tst_TovraAudioVideoControlMessage::bodyReplacesOtherContent()
{
    MessageBody body;
    body.mutable_text()->set_text("earlier content");
    const TovraAudioVideoControlMessage m(TOVRA_AV_MSG_SILENTRING, QStringLiteral("start-msg"));
    m.toMessageBody(body, {});
    QVERIFY(!body.has_text());
    QCOMPARE(body.content_case(), MessageBody::kCallmessage);
    QCOMPARE(body.callmessage().synccall().msgid(), std::string("start-msg"));

    // Filled again as an invitation, then as a plain start: the invitation does not linger.
    const TovraAudioVideoControlMessage invite(TOVRA_AV_MSG_CALLSTART, QStringLiteral("e"), kKey,
        QStringLiteral("h"), { QStringLiteral("bob") }, QStringLiteral("inv"));
    // Differs from the invitation in its event, its participant and the missing invitation id, so
    // anything left over can be recognised.
    const TovraAudioVideoControlMessage plain(TOVRA_AV_MSG_CALLSTART, QStringLiteral("e2"), kKey,
        QStringLiteral("h"), { QStringLiteral("carol") }, QString());
    // The same body is filled twice with no clearing between. A participant list is appended to by
    // nature: without a reset it would hold bob and carol, and the size below would be 2.
    invite.toMessageBody(body, {});
    plain.toMessageBody(body, {});
    QVERIFY(!body.callmessage().startinfo().has_invitemsgid());
    QCOMPARE(body.callmessage().startinfo().listofparticipants_size(), 1);
    QCOMPARE(body.callmessage().startinfo().listofparticipants(0), std::string("carol"));
}

void tst_TovraAudioVideoControlMessage::supportedVersion_data()
{
    // When false, the field is not written at all and the version column of the row is ignored.
    QTest::addColumn<bool>("hasVersion");
    QTest::addColumn<quint64>("version");
    QTest::addColumn<bool>("supported");
    QTest::newRow("2") << true << quint64(2) << true;
    // Absent and 0 are different cases on the wire, and both are refused; so is a version newer
    // than ours, as only an exact 2 is accepted.
    QTest::newRow("absent reads as 1") << false << quint64(0) << false;
    QTest::newRow("1") << true << quint64(1) << false;
    QTest::newRow("3") << true << quint64(3) << false;
    QTest::newRow("0") << true << quint64(0) << false;
    // The value is 4294967298, whose low 32 bits are 2. Comparing it after a cut to 32 bits would
    // wrongly accept it.
    QTest::newRow("2 in the low half only") << true << ((quint64(1) << 32) | 2) << false;
}

void tst_TovraAudioVideoControlMessage::supportedVersion()
{
    QFETCH(bool, hasVersion);
    QFETCH(quint64, version);
    QFETCH(bool, supported);
    MessageBody body;
    // Starts are used because they alone carry a version; the other branch still has to create
    // one, or there would be no message to ask.
    if (hasVersion)
        callOf(body)->mutable_startinfo()->set_version(version);
    else
        callOf(body)->mutable_startinfo();
    const std::unique_ptr<TovraAudioVideoControlMessage> m(
        TovraAudioVideoControlMessage::fromMessageBody(parse([&] {
            QByteArray bytes;
            TovraWire::toByteArray(body, &bytes);
            return bytes;
        }())));
    QVERIFY(m);
    // Announced before the call that logs it. QTest fails the row when an announced warning does
    // not come, so this also proves that each refusal is logged and, for version 2, that none is
    // expected. The wording must match the program's letter for letter. The optional minus sign
    // allows for the number being printed as signed.
    if (!supported)
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^AV CONTROL MESSAGE: Caller API Version -?\\d+, "
                                              "mistmatches Client API Version 2$")));
    QCOMPARE(m->isSupportedVersion(), supported);
}

void tst_TovraAudioVideoControlMessage::descriptions_data()
{
    // Kinds as plain numbers: 0 start, 1 completed, 2 missed, 3 declined, 4 silent ring, 5 failed.
    QTest::addColumn<int>("msgType");
    // An invitation is a call start; summaries never carry one.
    QTest::addColumn<bool>("invite");
    QTest::addColumn<QString>(
        "convoKind"); // "peer", "lonely", "crowded", "room", "marked", "untitled", "group"
    // Chooses the sender handed to descriptions(): Alice, who is signed in, or Bob.
    QTest::addColumn<bool>("fromSelf");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("subStatus");
    QTest::addColumn<QString>("notification");

    // Call starts.
    QTest::newRow("invitation from peer")
        << 0 << true << "room" << false << qint64(0) << "Meeting Invitation"
        << "From Bob B"
        << "You have a meeting invitation from Bob B";
    // The sender sees the status but gets no notification of an action of their own; the other
    // rows with a start from self expect the same.
    QTest::newRow("invitation from self")
        << 0 << true << "peer" << true << qint64(0) << "Meeting Invitation"
        << "From Alice A"
        << "";
    QTest::newRow("meeting in a titled room")
        << 0 << false << "room" << false << qint64(0) << "Meeting Started"
        << "By Bob B"
        << "Meeting started in Plans by Bob B";
    // Guards the way the text is put together. Filled in one value after the other with
    // QString::arg, the title's own markers would be taken for places to fill: the result would be
    // "Meeting started in Plans Bob B %2 by %2".
    QTest::newRow("meeting in a room whose title holds place markers")
        << 0 << false << "marked" << false << qint64(0) << "Meeting Started"
        << "By Bob B"
        << "Meeting started in Plans %1 %2 by Bob B";
    // With no title the words "in ..." are dropped as a whole instead of leaving a gap.
    QTest::newRow("meeting in an untitled room")
        << 0 << false << "untitled" << false << qint64(0) << "Meeting Started"
        << "By Bob B"
        << "Meeting started by Bob B";
    // The group does get a title in descriptions(), "Not a room title", and the expected text
    // shows that only a room's title is used.
    QTest::newRow("meeting in a group")
        << 0 << false << "group" << false << qint64(0) << "Meeting Started"
        << "By Bob B"
        << "Meeting started by Bob B";
    QTest::newRow("meeting started by self")
        << 0 << false << "room" << true << qint64(0) << "Meeting Started"
        << "By Alice A"
        << "";
    // The sender is Alice, but the line names the other member, as the person who is called.
    QTest::newRow("outgoing call") << 0 << false << "peer" << true << qint64(0) << "Outgoing Call"
                                   << "To Bob B"
                                   << "";
    // The only member is the signed-in user, so there is no peer to name and the text ends after
    // "To ".
    QTest::newRow("outgoing call, no other member")
        << 0 << false << "lonely" << true << qint64(0) << "Outgoing Call"
        << "To "
        << "";
    // With two other members neither is picked as the peer; the name stays empty, as with none.
    QTest::newRow("outgoing call, two other members")
        << 0 << false << "crowded" << true << qint64(0) << "Outgoing Call"
        << "To "
        << "";
    QTest::newRow("incoming call") << 0 << false << "peer" << false << qint64(0) << "Incoming Call"
                                   << "From Bob B"
                                   << "You have an incoming call from Bob B";

    // Completed.
    QTest::newRow("meeting ended in a room")
        << 1 << false << "room" << false << qint64(60) << "Meeting Ended"
        << "By Bob B"
        << "";
    // A one-to-one call that lasted 60 seconds has ended; the next row differs in its sender and
    // its duration of 0, and the duration is what makes it cancelled.
    QTest::newRow("call ended") << 1 << false << "peer" << true << qint64(60) << "Call Ended"
                                << "By Alice A"
                                << "";
    QTest::newRow("call cancelled")
        << 1 << false << "peer" << false << qint64(0) << "Call Cancelled"
        << "By Bob B"
        << "";

    // Missed.
    QTest::newRow("missed in a group")
        << 2 << false << "group" << false << qint64(0) << "Meeting Ended"
        << "By Bob B"
        << "";
    // The sender of a missed entry is the caller. Seen by the callee the call was missed, from
    // Bob; in the next row Alice is the caller and the same kind reads as not answered, by Bob.
    QTest::newRow("missed from peer") << 2 << false << "peer" << false << qint64(0) << "Call Missed"
                                      << "From Bob B"
                                      << "";
    QTest::newRow("not answered") << 2 << false << "peer" << true << qint64(0)
                                  << "Call Not Answered"
                                  << "By Bob B"
                                  << "";
    // The name comes from the members here, not from the sender, so it is empty for the same
    // reason as in the outgoing call with two other members.
    QTest::newRow("not answered, two other members")
        << 2 << false << "crowded" << true << qint64(0) << "Call Not Answered"
        << "By "
        << "";

    // Declined.
    QTest::newRow("declined in a room")
        << 3 << false << "room" << false << qint64(0) << "Meeting Ended"
        << "By Bob B"
        << "";
    // The entry's sender is the caller; the callee declined, and both ends name him.
    QTest::newRow("declined here, the peer's call")
        << 3 << false << "peer" << false << qint64(0) << "Call Declined"
        << "By Alice A"
        << "";
    // Same kind and conversation as the row before; only the caller changes, and with it the
    // person named as the one who declined.
    QTest::newRow("declined by the peer, our call")
        << 3 << false << "peer" << true << qint64(0) << "Call Declined"
        << "By Bob B"
        << "";

    // Failed after the answer: the entry's sender is the caller.
    QTest::newRow("failed, at the caller")
        << 5 << false << "peer" << true << qint64(0) << "There was a problem joining this call"
        << "By Bob B"
        << "";
    // Both ends name Bob, but for different reasons: here he is the sender, in the row before he
    // is the other member. The word changes from "By" to "From" accordingly.
    QTest::newRow("failed, at the callee")
        << 5 << false << "peer" << false << qint64(0) << "There was a problem joining this call"
        << "From Bob B"
        << "";
    // Rooms and groups have no missed, declined or failed wording: each of these kinds reads there
    // as a meeting that ended, by the sender.
    QTest::newRow("failed in a group")
        << 5 << false << "group" << false << qint64(0) << "Meeting Ended"
        << "By Bob B"
        << "";

    // Silent ring.
    QTest::newRow("silent ring") << 4 << false << "peer" << true << qint64(0) << ""
                                 << ""
                                 << "";
}

void tst_TovraAudioVideoControlMessage::descriptions()
{
    QFETCH(int, msgType);
    QFETCH(bool, invite);
    QFETCH(QString, convoKind);
    QFETCH(bool, fromSelf);
    QFETCH(qint64, duration);
    QFETCH(QString, status);
    QFETCH(QString, subStatus);
    QFETCH(QString, notification);

    // The last branch takes every kind not named before it, so a misspelled kind in a row would be
    // tested as a group.
    TovraConvo *c = nullptr;
    if (convoKind == QLatin1String("peer"))
        c = convo(QStringLiteral("0peer"), QString(), TovraConvo::OneToOne, { m_bob });
    else if (convoKind == QLatin1String("lonely"))
        c = convo(QStringLiteral("0lonely"), QString(), TovraConvo::OneToOne, { m_self });
    else if (convoKind == QLatin1String("crowded"))
        c = convo(QStringLiteral("0crowded"), QString(), TovraConvo::OneToOne, { m_bob, m_carol });
    else if (convoKind == QLatin1String("room"))
        c = convo(
            QStringLiteral("Sroom"), QStringLiteral("Plans"), TovraConvo::Room, { m_bob, m_carol });
    else if (convoKind == QLatin1String("marked"))
        c = convo(QStringLiteral("Smarked"), QStringLiteral("Plans %1 %2"), TovraConvo::Room,
            { m_bob, m_carol });
    else if (convoKind == QLatin1String("untitled"))
        c = convo(QStringLiteral("Suntitled"), QString(), TovraConvo::Room, { m_bob, m_carol });
    else
        c = convo(QStringLiteral("Ggroup"), QStringLiteral("Not a room title"), TovraConvo::Group,
            { m_bob, m_carol });
    QVERIFY(c);

    // Each family of kinds has its own constructor: a start takes the call's details, a silent
    // ring just an id, a summary an id and a duration. The duration column therefore counts only
    // for summaries, and the invite column only for starts.
    std::unique_ptr<TovraAudioVideoControlMessage> m;
    if (msgType == TOVRA_AV_MSG_CALLSTART)
        m = std::make_unique<TovraAudioVideoControlMessage>(msgType, QStringLiteral("e"), kKey,
            QStringLiteral("h"), QStringList(), invite ? QStringLiteral("inv") : QString());
    else if (msgType == TOVRA_AV_MSG_SILENTRING)
        m = std::make_unique<TovraAudioVideoControlMessage>(msgType, QStringLiteral("s"));
    else
        m = std::make_unique<TovraAudioVideoControlMessage>(msgType, QStringLiteral("s"), duration);

    const TovraCallDescriptions texts = m->descriptions(fromSelf ? m_self : m_bob, c);
    QCOMPARE(texts.statusMsg, status);
    QCOMPARE(texts.subStatusMsg, subStatus);
    // An empty expected text also matches a null string, so the rows do not tell the two apart.
    QCOMPARE(texts.notificationMsg, notification);
}

// With either argument missing, all three texts stay empty and a warning is logged; neither is
// dereferenced.
void tst_TovraAudioVideoControlMessage::descriptionsWithoutSenderOrConvo()
{
    TovraConvo *c = convo(QStringLiteral("0peer"), QString(), TovraConvo::OneToOne, { m_bob });
    const TovraAudioVideoControlMessage m(TOVRA_AV_MSG_CALLSTART, QStringLiteral("e"), kKey,
        QStringLiteral("h"), QStringList(), QString());
    // Each pair leaves out one of the two, so each check is proved by itself.
    const QList<QPair<TovraUser *, TovraConvo *>> cases { { nullptr, c }, { m_bob, nullptr } };
    for (const auto &pair : cases) {
        // Every announcement covers one warning, so it is repeated inside the loop, before each
        // call.
        QTest::ignoreMessage(
            QtWarningMsg, "AV CONTROL MESSAGE: No sender or conversation to describe.");
        const TovraCallDescriptions texts = m.descriptions(pair.first, pair.second);
        QVERIFY(texts.statusMsg.isEmpty());
        QVERIFY(texts.subStatusMsg.isEmpty());
        QVERIFY(texts.notificationMsg.isEmpty());
    }
}

void tst_TovraAudioVideoControlMessage::callMessageInfo_data()
{
    QTest::addColumn<BodyBuilder>("build");
    QTest::addColumn<int>("subType");
    // Empty for a plain start: the message is itself the start, and names no other one.
    QTest::addColumn<QString>("callStartMsgId");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("callId");
    QTest::addColumn<QStringList>("participants");
    QTest::newRow("plain start") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallStart *s = callOf(b)->mutable_startinfo();
        s->set_eventid("event");
        s->set_meetingkey("key");
        s->set_hostip("relay");
        s->add_listofparticipants("bob");
        s->set_version(2);
        return b;
    }) << 0 << "" << qint64(0) << "event"
                                 << QStringList { "bob" };
    // No version is set, so it would read as the unsupported version 1. The info is filled all the
    // same; it does not depend on the version check.
    QTest::newRow("invitation") << BodyBuilder([] {
        MessageBody b;
        MessageBody_CallMessage_CallStart *s = callOf(b)->mutable_startinfo();
        s->set_eventid("event");
        s->set_invitemsgid("meeting");
        return b;
    }) << 0 << "meeting" << qint64(0)
                                << "event" << QStringList();
    // The second call to mutable_summary() gives the same summary again, so id and duration end up
    // together.
    QTest::newRow("summary without status") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_summary()->set_msgid("start");
        callOf(b)->mutable_summary()->set_callduration(42);
        return b;
    }) << 1 << "start" << qint64(42) << "" << QStringList();
    QTest::newRow("missed") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_summary()->set_msgid("start");
        callOf(b)->mutable_summary()->set_status(MessageBody_CallMessage_CallStatus_MISSED);
        return b;
    }) << 2 << "start" << qint64(0)
                            << "" << QStringList();
    QTest::newRow("silent ring") << BodyBuilder([] {
        MessageBody b;
        callOf(b)->mutable_synccall()->set_msgid("start");
        return b;
    }) << 4 << "start" << qint64(0)
                                 << "" << QStringList();
}

void tst_TovraAudioVideoControlMessage::callMessageInfo()
{
    QFETCH(BodyBuilder, build);
    QFETCH(int, subType);
    QFETCH(QString, callStartMsgId);
    QFETCH(qint64, duration);
    QFETCH(QString, callId);
    QFETCH(QStringList, participants);
    // Handed over without going through the wire; receivedFields() covers that path.
    const MessageBody body = build();
    const TovraCallMessageInfo info = TovraCallMessageInfo::fromMessageBody(body);
    QVERIFY(info.isCallMessage());
    QCOMPARE(info.subType(), subType);
    QCOMPARE(info.callStartMsgId(), callStartMsgId);
    QCOMPARE(info.duration(), duration);
    QCOMPARE(info.callId(), callId);
    QCOMPARE(info.participants(), participants);
    // The same values as the call message the view models would otherwise build themselves.
    const std::unique_ptr<TovraAudioVideoControlMessage> m(
        TovraAudioVideoControlMessage::fromMessageBody(body));
    QVERIFY(m);
    // Key, address and invitation id have no column of their own. They are compared with a call
    // message read from the same body, so the two readers cannot drift apart unnoticed.
    QCOMPARE(info.callKey(), m->callKey());
    QCOMPARE(info.callUri(), m->callUri());
    QCOMPARE(info.inviteMsgId(), m->inviteMsgId());
}

void tst_TovraAudioVideoControlMessage::callMessageInfoFromStoredMessage()
{
    TovraConvo *c = convo(QStringLiteral("0peer"), QString(), TovraConvo::OneToOne, { m_bob });
    // Written by the class itself, to have a body just as it would arrive, and stored below as a
    // message from Bob.
    const TovraAudioVideoControlMessage summary(
        TOVRA_AV_MSG_DECLINEDCALL, QStringLiteral("start-msg"), qint64(0));
    std::unique_ptr<TovraInbox> stored(new TovraInbox(TovraMessage::Downloaded, true,
        QStringLiteral("m1"), c->vGroupID, TovraMessage::TypeCall, 0, 1700000000, 0,
        QStringLiteral("app-hash"), m_bob->userIDHash, 0));
    stored->bodyData = summary.serialize({ m_self });
    const TovraCallMessageInfo info = TovraCallMessageInfo::fromMessage(stored.get());
    QCOMPARE(info.subType(), TOVRA_AV_MSG_DECLINEDCALL);
    QCOMPARE(info.callStartMsgId(), QStringLiteral("start-msg"));

    // Every byte announces that another follows, so the data ends in the middle of a field and
    // cannot be parsed. A damaged stored body has to give an info that is no call message, as a
    // null message does below.
    stored->bodyData = QByteArray("\xff\xff\xff", 3);
    QVERIFY(!TovraCallMessageInfo::fromMessage(stored.get()).isCallMessage());
    QVERIFY(!TovraCallMessageInfo::fromMessage(nullptr).isCallMessage());
}

// Runs with an event loop but without a GUI, so no display is needed. The .moc file is included
// after it because the test class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TovraAudioVideoControlMessage)
#include "tst_TovraAudioVideoControlMessage.moc"
