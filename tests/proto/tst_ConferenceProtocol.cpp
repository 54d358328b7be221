// The conference relay schema: its shape as the relay expects it, byte-exact encodings checked
// against protoc's own encoder, and the parse rules the signalling client leans on (required
// fields nested or not, unknown enumeration values, repeated and unknown fields).

#include "proto/protocol.pb.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <functional>
#include <google/protobuf/descriptor.pb.h>
#include <memory>
#include <string>

namespace {

using Builder = std::function<std::string()>;
using Check = std::function<bool(const google::protobuf::Message &)>;

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the tables only
// group bytes: "0802 1A04" gives the four bytes 08 02 1A 04.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The size is passed along with the pointer, so zero bytes inside an encoded message survive the
// conversion.
QByteArray bytes(const std::string &s)
{
    return QByteArray(s.data(), static_cast<int>(s.size()));
}

// SerializeToString expects required fields to be set, so a builder that calls this has to fill
// them in first. In this file, missing required fields are tested from the parsing side only.
std::string encode(const google::protobuf::Message &message)
{
    std::string out;
    message.SerializeToString(&out);
    return out;
}

// Turns a table's type column into an empty message of that type: "EndCall" is looked up as
// "Proto.EndCall" in the pool of linked-in schemas. The caller owns the result.
std::unique_ptr<google::protobuf::Message> newMessage(const QByteArray &type)
{
    const google::protobuf::Descriptor *d
        = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
            ("Proto." + type).toStdString());
    // A mistyped name in a row ends here, and the caller's QVERIFY on the pointer reports it as a
    // failed row instead of a crash.
    if (!d)
        return nullptr;
    // GetPrototype hands out a shared default instance that belongs to the factory; only the
    // object made by New() may be filled and deleted.
    return std::unique_ptr<google::protobuf::Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

} // namespace

// Both aliases are table column types, which Qt Test stores in QVariants, so they need a metatype.
// The macro specializes a global Qt template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Builder)
Q_DECLARE_METATYPE(Check)

class tst_ConferenceProtocol : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in declaration order. A slot ending in _data is not a test: it
    // fills the table for the slot of the same name, which then runs once per row.
    void schemaShape();
    void encodings_data();
    void encodings();
    void decoding_data();
    void decoding();
};

// Declaration order fixes descriptor indices; the relay's names include its misspellings.
void tst_ConferenceProtocol::schemaShape()
{
    // One message type is enough to reach the descriptor of the whole schema file.
    const google::protobuf::FileDescriptor *file = Proto::ConnectionRequest::descriptor()->file();
    QCOMPARE(QByteArray::fromStdString(file->package()), QByteArray("Proto"));
    QCOMPARE(file->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
    // A lite schema would carry no descriptors, and both this test and newMessage() depend on
    // them.
    QCOMPARE(file->options().optimize_for(), google::protobuf::FileOptions::SPEED);
    // These two counts cover top-level declarations only; enumerations nested in messages are
    // summed separately below.
    QCOMPARE(file->message_type_count(), 53);
    QCOMPARE(file->enum_type_count(), 6);
    QCOMPARE(QByteArray::fromStdString(file->message_type(0)->name()), QByteArray("NetworkPacket"));
    // Index 52 is the last of the 53 messages. Inserting or removing a message ahead of one of
    // these indices shifts the name found there, even if the total is kept.
    QCOMPARE(QByteArray::fromStdString(file->message_type(48)->name()),
        QByteArray("SteamQualityUserData"));
    QCOMPARE(QByteArray::fromStdString(file->message_type(52)->name()),
        QByteArray("ScreenSharingFinished"));
    QCOMPARE(QByteArray::fromStdString(file->enum_type(0)->name()), QByteArray("MessageType"));
    QCOMPARE(file->enum_type(0)->value_count(), 56);

    // The totals catch a field or nested enumeration that was added or lost without naming it.
    // Moving one from one message to another leaves them unchanged.
    int fields = 0;
    int nestedEnums = 0;
    for (int i = 0; i < file->message_type_count(); ++i) {
        const google::protobuf::Descriptor *m = file->message_type(i);
        fields += m->field_count();
        nestedEnums += m->enum_type_count();
        // 15 is the highest number with a one-byte tag: 15 * 8 plus a wire type of at most 7 is
        // 127, the largest value of a single varint byte. Field 16 would already need two.
        for (int f = 0; f < m->field_count(); ++f) {
            // One-byte tags everywhere, nothing packed, no defaults.
            QVERIFY(m->field(f)->number() >= 1 && m->field(f)->number() <= 15);
            QVERIFY(!m->field(f)->is_packed());
            QVERIFY(!m->field(f)->has_default_value());
        }
    }
    QCOMPARE(fields, 184);
    QCOMPARE(nestedEnums, 13);

    QCOMPARE(int(Proto::CAPS_ALL), -1);
    QCOMPARE(int(Proto::SCREEN_SHARE_FINISHED), 103);
    // The same number is valid in one enumeration and not in another: 3 is no MessageType, yet it
    // is a command value just below.
    QVERIFY(!Proto::MessageType_IsValid(3));
    // An absent enumeration reads as its first listed value: COMMAND_FEEDBACK is 3.
    QCOMPARE(int(Proto::ControlFrame().command()), 3);
    // UNKNOWN is not zero here, so code that tests for 0 would miss it.
    QCOMPARE(int(Proto::SteamQualityUserData::UNKNOWN), 1);
}

void tst_ConferenceProtocol::encodings_data()
{
    // A row names the oracle file without its extension, the message type for newMessage(), the
    // expected bytes, and a closure that builds the same message through the generated setters.
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<Builder>("build");

    QTest::newRow("end call is empty")
        << "conference_end_call" << QByteArray("EndCall") << QByteArray()
        << Builder([] { return encode(Proto::EndCall()); });

    // A 200-byte name takes a two-byte length varint.
    const std::string longName(200, 'n');
    // The length 200 is written as C8 01: the low seven bits, 0x48 or 72, with the continuation
    // bit, then 1 * 128.
    QTest::newRow("long user name")
        << "conference_request_long_name" << QByteArray("ConnectionRequest")
        << hex("0A027531 12C801") + QByteArray(200, 'n')
            + hex("2A027531 32036E6574 42026576 4A020102")
        << Builder([longName] {
               Proto::ConnectionRequest request;
               // The first setter fills field 9, tag 4A, yet its bytes come last: output follows
               // field numbers and not the order of the calls.
               request.set_encryptedusername(std::string("\x01\x02", 2));
               request.set_eventid("ev");
               request.set_info("net");
               request.set_userid("u1");
               request.set_name(longName);
               request.set_uid("u1");
               return encode(request);
           });

    // -1 in an int32 is a ten-byte varint.
    QTest::newRow("negative error code")
        << "conference_response_error" << QByteArray("ConnectionResponse")
        << hex("0802 1A0466756C6C 20FFFFFFFFFFFFFFFFFF01") << Builder([] {
               Proto::ConnectionResponse response;
               // The answer is required, so even a response that reports an error has to carry it;
               // REJECTED is the 02 in 0802.
               response.set_answer(Proto::ConnectionResponse::REJECTED);
               response.set_error("full");
               // The value is sign-extended to 64 bits first. Nine FF bytes carry 63 of those bits
               // and the final 01 carries the last.
               response.set_error_code(-1);
               return encode(response);
           });

    // Picture bytes in a string field go out untouched, not UTF-8 checked.
    QTest::newRow("jpeg avatar") << "conference_avatar_jpeg" << QByteArray("AvatarFrame")
                                 << hex("120B FFD8FFE000104A4680FFD9") << Builder([] {
                                        Proto::AvatarFrame avatar;
                                        // The explicit length 11 is needed because the fifth byte
                                        // is zero; built from a plain C string, the data would end
                                        // after FF D8 FF E0.
                                        avatar.set_data(std::string(
                                            "\xff\xd8\xff\xe0\x00\x10JF\x80\xff\xd9", 11));
                                        return encode(avatar);
                                    });

    // The element lengths can be checked by hand: 2 + 3 + 4 + 4 + 2 is 15, the 0F of the first,
    // and 2 + 3 + 4 + 2 is 11, the 0B of the second.
    QTest::newRow("user status batch")
        << "conference_user_list" << QByteArray("UserList")
        << hex("0A0F 0801 120162 32027532 4A0200FF 5001"
               "0A0B 0802 120163 32027533 6000")
        << Builder([] {
               Proto::UserList list;
               Proto::UserStatus *joined = list.add_sessions();
               joined->set_action(Proto::UserStatus::JOIN);
               joined->set_name("b");
               joined->set_userid("u2");
               // The name starts with a zero byte, so without the length 2 it would be set as an
               // empty string.
               joined->set_encryptedusername(std::string("\x00\xff", 2));
               joined->set_screenshared(true);
               Proto::UserStatus *left = list.add_sessions();
               left->set_action(Proto::UserStatus::LEAVE);
               left->set_name("c");
               left->set_userid("u3");
               // A proto2 field that was set is written even when it holds false, hence the
               // closing 6000.
               left->set_onhold(false);
               return encode(list);
           });
}

// Ties three sources to the same bytes: the generated setters, the stored oracle file, and a parse
// followed by a second encoding.
void tst_ConferenceProtocol::encodings()
{
    QFETCH(QString, oracle);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, expected);
    QFETCH(Builder, build);

    // Comparing hex makes a failure print readable bytes, and works for empty messages too.
    QCOMPARE(bytes(build()).toHex(), expected.toHex());

    // TOVRA_WIRE_ORACLE_DIR has to be defined by the build as a string literal, since it is joined
    // to "/" at compile time.
    QFile file(QStringLiteral(TOVRA_WIRE_ORACLE_DIR "/") + oracle + QStringLiteral(".bin"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // Checks the hand-written hex itself, so that a mistake shared by the table and the builder
    // cannot pass.
    QCOMPARE(file.readAll().toHex(), expected.toHex());

    const std::unique_ptr<google::protobuf::Message> parsed = newMessage(type);
    QVERIFY(parsed);
    QVERIFY(parsed->ParseFromArray(expected.constData(), expected.size()));
    // Encoding the parsed message again shows that parsing lost nothing and that the order is
    // stable.
    QCOMPARE(bytes(encode(*parsed)).toHex(), expected.toHex());
}

void tst_ConferenceProtocol::decoding_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<Check>("check");

    // Each row needs a value in the check column. This one accepts anything; it fills the rows
    // that must fail, where no check runs, and the row where parsing is the whole test.
    const Check none([](const google::protobuf::Message &) { return true; });

    QTest::newRow("empty end call") << QByteArray("EndCall") << QByteArray() << true << none;
    // The client never reads name, but its absence fails the whole batch.
    QTest::newRow("user status without name")
        << QByteArray("UserList") << hex("0A09 0801 120162 32027532 0A06 0802 32027533") << false
        << none;
    // Elements missing action or userid still parse; the client skips them one by one.
    QTest::newRow("user status partial elements")
        << QByteArray("UserList") << hex("0A05 0801 120162 0A07 120163 32027533") << true
        << Check([](const google::protobuf::Message &m) {
               // The cast is unchecked, so the type named in the row has to match the type used
               // here; the same holds for the other checks. The first element has action and name,
               // the second name and userid.
               const auto &list = static_cast<const Proto::UserList &>(m);
               return list.sessions_size() == 2 && list.sessions(0).has_action()
                   && !list.sessions(0).has_userid() && !list.sessions(1).has_action()
                   && list.sessions(1).userid() == "u3";
           });
    // The required-field check descends into embedded messages: info holds a name and a user count
    // but no field 3, and that fails the outer response.
    QTest::newRow("session info without max_users")
        << QByteArray("ConnectionResponse") << hex("0801 3205 0A0173 1001") << false << none;
    // The same info with 1808 added, max_users 8, is complete; its length grows from 5 to 7.
    QTest::newRow("session info complete")
        << QByteArray("ConnectionResponse") << hex("0801 3207 0A0173 1001 1808") << true
        << Check([](const google::protobuf::Message &m) {
               const auto &r = static_cast<const Proto::ConnectionResponse &>(m);
               return r.info().max_users() == 8 && !r.has_hub_addr();
           });
    QTest::newRow("pending answer")
        << QByteArray("ConnectionResponse") << hex("0803") << true
        << Check([](const google::protobuf::Message &m) {
               return static_cast<const Proto::ConnectionResponse &>(m).answer()
                   == Proto::ConnectionResponse::PENDING;
           });
    // An unknown value is no value: the required answer is missing.
    QTest::newRow("answer 4") << QByteArray("ConnectionResponse") << hex("0804") << false << none;
    // Unlike the required answer above, an unrecognized optional value does not fail the parse.
    // Value 9 leaves type unset but is written back as 3009.
    QTest::newRow("optional unknown enum kept aside")
        << QByteArray("SubscribeCommand") << hex("0A0173 12016E 3009") << true
        << Check([](const google::protobuf::Message &m) {
               const auto &c = static_cast<const Proto::SubscribeCommand &>(m);
               return !c.has_type() && encode(c) == std::string("\x0a\x01s\x12\x01n\x30\x09", 8);
           });
    // 0A00 is a string of length zero, which counts as present.
    QTest::newRow("subscribe empty stream id")
        << QByteArray("SubscribeCommand") << hex("0A00 12016E 3003") << true
        << Check([](const google::protobuf::Message &m) {
               const auto &c = static_cast<const Proto::SubscribeCommand &>(m);
               return c.has_stream_id() && c.stream_id().empty() && c.type() == Proto::VIDEO;
           });
    QTest::newRow("subscribe without type")
        << QByteArray("SubscribeCommand") << hex("0A0173 12016E") << true
        << Check([](const google::protobuf::Message &m) {
               return !static_cast<const Proto::SubscribeCommand &>(m).has_type();
           });
    QTest::newRow("subscribe without name")
        << QByteArray("SubscribeCommand") << hex("0A0173 3003") << false << none;
    QTest::newRow("error code -1 back")
        << QByteArray("ConnectionResponse") << hex("0802 20FFFFFFFFFFFFFFFFFF01") << true
        << Check([](const google::protobuf::Message &m) {
               return static_cast<const Proto::ConnectionResponse &>(m).error_code() == -1;
           });
    // Any order; the last of a repeated scalar wins.
    QTest::newRow("field twice, out of order")
        << QByteArray("ScreenSharingRequest") << hex("1002 0801 0805") << true
        << Check([](const google::protobuf::Message &m) {
               // Width arrives as 1 and then as 5, after height, so 5 remains.
               const auto &r = static_cast<const Proto::ScreenSharingRequest &>(m);
               return r.width() == 5 && r.height() == 2;
           });
    // An embedded message seen twice is merged, not replaced.
    QTest::newRow("embedded message merged")
        << QByteArray("ConnectionResponse") << hex("0801 3203 0A0173 3204 1001 1808") << true
        << Check([](const google::protobuf::Message &m) {
               // The first occurrence brings only the name, the second both numbers. Required
               // fields are checked after the whole input is read, so the merged info passes.
               const auto &r = static_cast<const Proto::ConnectionResponse &>(m);
               return r.info().session_name() == "s" && r.info().user_count() == 1
                   && r.info().max_users() == 8;
           });
    // Unknown field numbers survive and are written after the known fields.
    QTest::newRow("unknown field kept") << QByteArray("UnsubscribeCommand") << hex("7801 0A0161")
                                        << true << Check([](const google::protobuf::Message &m) {
                                               // The literal is split because a hex escape takes as
                                               // many digits as follow it: "\x01a" would be the
                                               // single byte 1A.
                                               return encode(m)
                                                   == std::string("\x0a\x01"
                                                                  "a\x78\x01",
                                                       5);
                                           });
    // 0C is field 1 with wire type 4, an end-group tag with no group open. Parsing stops there,
    // although the bytes after it are well formed.
    QTest::newRow("end-group tag")
        << QByteArray("UnsubscribeCommand") << hex("0A0161 0C 0A0162") << false << none;
    // The length says five bytes and one follows.
    QTest::newRow("truncated string")
        << QByteArray("UnsubscribeCommand") << hex("0A0561") << false << none;
    // Zero bytes suit EndCall but not this type, which has a required field.
    QTest::newRow("required bool") << QByteArray("UserOnHold") << QByteArray() << false << none;
}

void tst_ConferenceProtocol::decoding()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, payload);
    QFETCH(bool, parses);
    QFETCH(Check, check);

    const std::unique_ptr<google::protobuf::Message> message = newMessage(type);
    QVERIFY(message);
    // ParseFromArray returns false for broken bytes and for missing required fields alike, so the
    // parses column does not tell the two apart.
    QCOMPARE(message->ParseFromArray(payload.constData(), payload.size()), parses);
    // After a failed parse the message may be partly filled, so its content is looked at only on
    // success.
    if (parses)
        QVERIFY(check(*message));
}

// Needs no display, only a QCoreApplication. The .moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ConferenceProtocol)
#include "tst_ConferenceProtocol.moc"
