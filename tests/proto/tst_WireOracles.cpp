// Byte-exact encodings: what the generated classes write, what protoc's own encoder writes from
// the same text-format message (built from tests/proto/oracles at build time), and the hex
// worked out by hand must all agree, and each must read back to the same bytes.

#include "WireTestSupport.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <functional>

using Builder = std::function<QByteArray()>;
// QVariant-based test data can only carry a type known to the meta-type system, so this has to
// precede the addColumn and QFETCH calls that use Builder.
Q_DECLARE_METATYPE(Builder)

class tst_WireOracles : public QObject
{
    Q_OBJECT
private slots:
    void encodings_data();
    void encodings();
};

// Qt Test runs this before encodings() and then calls that once per row. The column names and
// types here must match its QFETCH lines exactly, or the fetch aborts the run.
void tst_WireOracles::encodings_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<WireSchema>("schema");
    QTest::addColumn<QByteArray>("expected");
    // The message is stored as a function, so nothing is built until the row runs. Each lambda is
    // wrapped in Builder(...) because the row's << takes the type of its argument, and a bare
    // lambda has a type of its own that would not match this column.
    QTest::addColumn<Builder>("build");

    // How to read the hex: a tag byte is the field number times 8 plus the wire type, and wire
    // type 2 is followed by a length. 0A05 is field 1 with 5 bytes, "alice"; 1204 is field 2 with
    // 4 bytes, which hold the nested 0A02 and "hi".
    QTest::newRow("text body") << "body_alice_hi" << WireSchema::Body
                               << hex("0A05616C696365 1204 0A026869") << Builder([] {
                                      MessageBody body;
                                      body.set_senderusername("alice");
                                      body.mutable_text()->set_text("hi");
                                      return serializeWire(body);
                                  });

    // refid is present with length 0: the empty string is still written.
    QTest::newRow("recovery request")
        << "body_recovery_request" << WireSchema::Body << hex("0A05616C696365 2204 2202 0A00")
        << Builder([] {
               MessageBody body;
               body.set_senderusername("alice");
               // Each mutable_ call creates its submessage, so both wrappers are written too: 2204
               // holds the four bytes 2202 0A00, and 2202 holds the two bytes 0A00.
               body.mutable_control()->mutable_recoveryrequest()->set_refid(std::string());
               return serializeWire(body);
           });

    // ttl widened from a signed 32-bit -1 is a ten-byte varint; changes go out unpacked (0x30).
    QTest::newRow("room created")
        << "body_room_created" << WireSchema::Body
        << hex("0A05616C696365 222A 0A28 0801"
               "120F 0A027531 1203626F62 1A020102 2001"
               "2A0D 08FFFFFFFFFFFFFFFFFF01 1000"
               "3000 3001 3005")
        << Builder([] {
               MessageBody body;
               body.set_senderusername("alice");
               MessageBody_Control_State *state = body.mutable_control()->mutable_update();
               state->set_justcreated(true);
               MessageBody_Control_RoomMember *member = state->add_activemembers();
               member->set_idhash("u1");
               member->set_name("bob");
               // The explicit length keeps the key a counted byte string, not text that ends at
               // the first zero byte.
               member->set_pubkey(std::string("\x01\x02", 2));
               member->set_master(true);
               const qint32 ttl = -1;
               const qint32 bor = 0;
               // Going through qint64 keeps the sign, so -1 becomes 64 one bits: nine FF bytes and
               // a final 01. Widened as an unsigned 32-bit value it would take only five bytes.
               state->mutable_settings()->set_ttl(static_cast<quint64>(static_cast<qint64>(ttl)));
               // A zero that has been set is still written, as 1000.
               state->mutable_settings()->set_bor(static_cast<quint64>(static_cast<qint64>(bor)));
               // Repeated values keep the order they are added in, each with its own tag: 3000
               // 3001 3005. Packed, they would be the single field 3203 000105.
               state->add_changes(MessageBody_Control_Settings_Identifier_TTL);
               state->add_changes(MessageBody_Control_Settings_Identifier_BOR);
               state->add_changes(MessageBody_Control_Settings_Identifier_MASTERS);
               return serializeWire(body);
           });

    // Fields go out in number order whatever order the builder set them in.
    QTest::newRow("call start") << "body_call_start" << WireSchema::Body
                                << hex("3217 0A15 12026531 1A0200FF 2A0168 32016132 0162 4000 4802"
                                       "3A0162")
                                << Builder([] {
                                       MessageBody body;
                                       // Set first but written last: this is field 7 (3A), after
                                       // the call message in field 6 (32).
                                       body.add_targetusers("b");
                                       MessageBody_CallMessage_CallStart *start
                                           = body.mutable_callmessage()->mutable_startinfo();
                                       start->set_version(2);
                                       start->set_status(MessageBody_CallMessage_CallStatus_START);
                                       start->add_listofparticipants("a");
                                       start->add_listofparticipants("b");
                                       start->set_hostip("h");
                                       // The length is essential here: the key starts with a zero
                                       // byte, so a plain literal would give an empty string.
                                       start->set_meetingkey(std::string("\x00\xff", 2));
                                       start->set_eventid("e1");
                                       return serializeWire(body);
                                   });

    // An empty ScreenshotMeta is written as a zero-length field: its presence is the flag.
    QTest::newRow("image file") << "body_file_image" << WireSchema::Body
                                << hex("2A10 0A06 120161 18AC02 1206 0802 1003 1A00")
                                << Builder([] {
                                       MessageBody body;
                                       MessageBody_File *file = body.mutable_file();
                                       file->mutable_filemetadata()->set_name("a");
                                       // 300 needs two varint bytes, low seven bits first: 300 = 2
                                       // * 128 + 44, giving AC 02.
                                       file->mutable_filemetadata()->set_size(300);
                                       file->mutable_imagemetadata()->set_height(2);
                                       file->mutable_imagemetadata()->set_width(3);
                                       // The result is unused on purpose; the call alone makes the
                                       // submessage present and yields 1A00.
                                       file->mutable_imagemetadata()->mutable_screenshotmeta();
                                       return serializeWire(body);
                                   });

    // The report of lastRead 1,700,000,000,123,456 us and lastView 1,700,000,005,000,000 us.
    QTest::newRow("device sync report")
        << "frame_device_sync" << WireSchema::Frame
        << hex("1219 0A17 0880E2CFAA06 10C0C407 18C096AAC3C1C48203 22025331") << Builder([] {
               const qint64 lastRead = Q_INT64_C(1700000000123456);
               const qint64 lastView = Q_INT64_C(1700000005000000);
               SwitchboardMessage frame;
               SwitchboardMessage_Vgroup *vgroup = frame.mutable_device_sync()->add_vgroup();
               vgroup->set_vgroup_id("S1");
               // The read time is split into whole seconds, 1700000000, and the remaining 123456
               // microseconds. The view time below stays one microsecond count.
               vgroup->set_secs(static_cast<quint64>(lastRead / 1000000));
               vgroup->set_micro_secs(static_cast<quint64>(lastRead % 1000000));
               vgroup->set_read_time(static_cast<quint64>(lastView));
               return serializeWire(frame);
           });

    // The reason goes out as the eight characters given, with no conversion, and the code as its
    // enum number, 2.
    QTest::newRow("kick user") << "frame_kick_user" << WireSchema::Frame
                               << hex("2A0C 0A08556D5668633239751002") << Builder([] {
                                      SwitchboardMessage frame;
                                      frame.mutable_kick_user()->set_reason("UmVhc29u");
                                      frame.mutable_kick_user()->set_code(
                                          SwitchboardMessage_KickUser_KickCode_USER_SUSPENDED);
                                      return serializeWire(frame);
                                  });

    // Neither literal contains a zero byte, so both can be passed without a length. The public key
    // is set second but comes first on the wire, as field 1.
    QTest::newRow("new device") << "d2d_new_device" << WireSchema::DeviceRecord
                                << hex("0A09 0A020401 1203AABBCC") << Builder([] {
                                       DeviceToDevice record;
                                       record.mutable_newdevice()->set_ciphertext("\xaa\xbb\xcc");
                                       record.mutable_newdevice()->set_pubkey("\x04\x01");
                                       return serializeWire(record);
                                   });
}

// Three checks against the same expected bytes. A failed check returns at once, so the later ones
// run only when the earlier ones hold.
void tst_WireOracles::encodings()
{
    QFETCH(QString, oracle);
    QFETCH(WireSchema, schema);
    QFETCH(QByteArray, expected);
    QFETCH(Builder, build);

    // Compared as hex so that a mismatch prints readable digits.
    QCOMPARE(build().toHex(), expected.toHex());

    // The row's oracle name is also the base name of its file: "body_alice_hi" is read from
    // body_alice_hi.bin.
    QFile file(QStringLiteral(TOVRA_WIRE_ORACLE_DIR "/") + oracle + QStringLiteral(".bin"));
    // An oracle that cannot be opened fails the row, with its path in the message, and is not
    // skipped.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QCOMPARE(file.readAll().toHex(), expected.toHex());

    // The bytes do not say which message type they hold, so the row's schema picks the type to
    // parse into.
    const std::unique_ptr<google::protobuf::Message> parsed = newWireMessage(schema);
    QVERIFY(parseWire(*parsed, expected));
    // Writing the parsed message again shows that set but empty or zero fields, such as 0A00,
    // survive the read.
    QCOMPARE(serializeWire(*parsed).toHex(), expected.toHex());
}

// The test needs no window system, so it runs with a core application only.
QTEST_GUILESS_MAIN(tst_WireOracles)
#include "tst_WireOracles.moc"
