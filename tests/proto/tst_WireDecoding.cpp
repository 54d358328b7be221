// How the generated classes read what peers send: oneof and merge rules, unknown fields,
// required fields, defaults, out-of-range enums, the two forms of a repeated enum, limits.
// Inputs are hand-written hex so that each case shows exactly the bytes a peer could send.

#include "WireTestSupport.h"

#include <QtTest/QtTest>

#include <google/protobuf/unknown_field_set.h>
#include <limits>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::UnknownFieldSet;

namespace {

// Follows a path of singular message fields by name from the top-level message.
const Message *descend(const Message &root, const QStringList &path)
{
    // An empty path returns the root itself, which is what the rows that test a top-level oneof
    // rely on.
    const Message *m = &root;
    for (const QString &name : path) {
        // Names are those of the schema, such as "startInfo", and not the lowercased C++ accessor
        // startinfo().
        const FieldDescriptor *f = m->GetDescriptor()->FindFieldByName(name.toStdString());
        // An unknown name, a scalar or a repeated field ends the walk with null, because
        // GetMessage may only be called for a singular message field.
        if (!f || f->type() != FieldDescriptor::TYPE_MESSAGE || f->is_repeated())
            return nullptr;
        // For a member that is not set, GetMessage returns its default instance, so a non-null
        // result does not prove presence. The pointer stays usable only as long as the root
        // message does.
        m = &m->GetReflection()->GetMessage(*m, f);
    }
    return m;
}

// Reads a singular or repeated enum field into one list, so both kinds share a table column. The
// name has to be that of an enum field of this message.
QList<int> enumValues(const Message &m, const QString &field)
{
    const FieldDescriptor *f = m.GetDescriptor()->FindFieldByName(field.toStdString());
    const google::protobuf::Reflection *r = m.GetReflection();
    QList<int> values;
    // The two kinds need separate reflection calls: HasField is not defined for repeated fields,
    // nor FieldSize for singular ones.
    if (f->is_repeated()) {
        for (int i = 0; i < r->FieldSize(m, f); ++i)
            values << r->GetRepeatedEnumValue(m, f, i);
    } else if (r->HasField(m, f)) {
        // Read only when present. Otherwise the default would look like a received value; an
        // absent field gives an empty list instead.
        values << r->GetEnumValue(m, f);
    }
    return values;
}

} // namespace

class tst_WireDecoding : public QObject
{
    Q_OBJECT
private slots:
    void laterOneofMemberWins_data();
    void laterOneofMemberWins();
    void repeatedSingularFieldsMerge();
    void unknownFieldsSurviveCopy_data();
    void unknownFieldsSurviveCopy();
    void wholeBodyCopyKeepsUnknownFields();
    void requiredFields_data();
    void requiredFields();
    void absentFieldsReadAsDefaults();
    void outOfRangeEnumsBecomeUnknownFields_data();
    void outOfRangeEnumsBecomeUnknownFields();
    void changesPackedOrUnpacked_data();
    void changesPackedOrUnpacked();
    void widenedDurationsKeepLow32Bits_data();
    void widenedDurationsKeepLow32Bits();
    void malformedInputFails_data();
    void malformedInputFails();
    void nestingDepthLimit_data();
    void nestingDepthLimit();
    void stringsAreNotCheckedForUtf8();
};

void tst_WireDecoding::laterOneofMemberWins_data()
{
    // The path leads to the message that holds the oneof, and expectedCase is the field number of
    // the winner, 0 for none. A misspelled oneof name yields -1 from oneofCase() and so fails the
    // row.
    QTest::addColumn<WireSchema>("schema");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("oneof");
    QTest::addColumn<int>("expectedCase");

    const QStringList top;
    const QString content = QStringLiteral("content");
    QTest::newRow("empty body") << WireSchema::Body << QByteArray() << top << content << 0;
    QTest::newRow("empty frame") << WireSchema::Frame << QByteArray() << top << content << 0;
    QTest::newRow("empty record") << WireSchema::DeviceRecord << QByteArray() << top << content
                                  << 0;
    // Tag 12 is field 2 and tag 2A is field 5. The file is empty, 2A00, but its mere presence
    // replaces the text already read.
    QTest::newRow("body text then file")
        << WireSchema::Body << hex("1204 0A026869 2A00") << top << content << 5;
    // The same members in reverse order give 2, so the position in the input decides and not the
    // field number.
    QTest::newRow("body file then text")
        << WireSchema::Body << hex("2A00 1204 0A026869") << top << content << 2;
    QTest::newRow("body call then key verify")
        << WireSchema::Body << hex("3200 1A00") << top << content << 3;
    // Tag 72 is 14 * 8 + 2, field 14 with a length.
    QTest::newRow("frame logon then alert")
        << WireSchema::Frame << hex("0A00 72030A0178") << top << content << 14;
    QTest::newRow("frame download then sync end")
        << WireSchema::Frame << hex("5A00 6200") << top << content << 12;
    // Both control members are the same oneof member, so they merge; inside, the later action wins.
    QTest::newRow("control update then leave")
        << WireSchema::Body << hex("2202 0A00 2202 1200")
        << QStringList { QStringLiteral("control") } << QStringLiteral("action") << 2;
    // Here a single call message carries both members, 0A00 and 1200, so the switch happens within
    // one occurrence and without a merge.
    QTest::newRow("call start then summary")
        << WireSchema::Body << hex("3204 0A00 1200")
        << QStringList { QStringLiteral("callmessage") } << content << 2;
}

void tst_WireDecoding::laterOneofMemberWins()
{
    QFETCH(WireSchema, schema);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, path);
    QFETCH(QString, oneof);
    QFETCH(int, expectedCase);

    const std::unique_ptr<Message> message = newWireMessage(schema);
    QVERIFY(parseWire(*message, bytes));
    const Message *holder = descend(*message, path);
    QVERIFY(holder);
    // The temporary made by toLatin1() lives until the end of the full expression, long enough for
    // oneofCase() to use its pointer.
    QCOMPARE(oneofCase(*holder, oneof.toLatin1().constData()), expectedCase);
    // Only the winning member goes out again.
    const std::unique_ptr<Message> again = newWireMessage(schema);
    // Setting a oneof member discards the previous one, so a second pass through the bytes has to
    // end at the same case.
    QVERIFY(parseWire(*again, serializeWire(*message)));
    // The path needs no second null check: descend() returns null on grounds of the schema alone,
    // and the same path was verified above.
    QCOMPARE(oneofCase(*descend(*again, path), oneof.toLatin1().constData()), expectedCase);
}

void tst_WireDecoding::repeatedSingularFieldsMerge()
{
    // newDevice twice: field by field, the later value of each wins.
    DeviceToDevice record;
    // The first occurrence sets pubkey "A" and ciphertext "C", the second only pubkey "B". The
    // ciphertext is kept, giving "B" and "C".
    QVERIFY(parseWire(record, hex("0A06 0A0141 120143  0A03 0A0142")));
    QCOMPARE(record.content_case(), DeviceToDevice::kNewDevice);
    QCOMPARE(record.newdevice().pubkey(), std::string("B"));
    QCOMPARE(record.newdevice().ciphertext(), std::string("C"));

    // Neither occurrence is complete on its own; completeness is judged after the merge.
    QVERIFY(parseWire(record, hex("0A03 120143  0A03 0A0142")));
    // Parsing clears the record first, so these values come from the second input alone and are
    // not left over from the first.
    QCOMPARE(record.newdevice().pubkey(), std::string("B"));
    QCOMPARE(record.newdevice().ciphertext(), std::string("C"));

    // A repeated singular scalar keeps its last value; repeated fields append.
    MessageBody body;
    // The two fields are interleaved: senderUserName is "x" and then "y", while "a" and "b"
    // collect in targetUsers in the order read.
    QVERIFY(parseWire(body, hex("0A0178 3A0161 0A0179 3A0162")));
    QCOMPARE(body.senderusername(), std::string("y"));
    QCOMPARE(body.targetusers_size(), 2);
    QCOMPARE(body.targetusers(1), std::string("b"));
}

void tst_WireDecoding::unknownFieldsSurviveCopy_data()
{
    QTest::addColumn<WireSchema>("schema");
    QTest::addColumn<QByteArray>("bytes");

    // Known fields first, then the unknown ones: the order in which they are written back.
    QTest::newRow("body, top level")
        << WireSchema::Body << hex("0A05616C696365 1204 0A026869 4801 7A03616263");
    // Field 5 lies within the six bytes of the text, so it is stored in the text message's own
    // unknown set and not in the body's.
    QTest::newRow("body, inside text") << WireSchema::Body << hex("1206 0A026869 2805");
    // Field 1 is a string, but tag 08 announces a varint. A known number with a wire type that
    // does not fit is treated as unknown, not as an error.
    QTest::newRow("body, known number with wrong wire type") << WireSchema::Body << hex("0801");
    // The unknown 2001 sits two levels down. The lengths 07 and 05 include it, so losing it would
    // change the outer bytes as well.
    QTest::newRow("body, inside call summary") << WireSchema::Body << hex("3207 1205 0A016D 2001");
    // 2A00 is an unknown field of length zero; it has to come back even though it holds no data.
    QTest::newRow("body, inside room member")
        << WireSchema::Body << hex("2209 0A07 1205 0A0161 2A00");
    // 7B opens and 7C closes group 15. The group is kept with its content and written back with
    // both tags.
    QTest::newRow("body, unknown group") << WireSchema::Body << hex("0A0161 7B 0801 7C");
    // A number above 15 takes a longer tag: A001 is the varint 160, which is 20 * 8 with wire type
    // 0. That field lies outside the two-byte logon.
    QTest::newRow("frame, inside logon") << WireSchema::Frame << hex("0A02 1801 A00107");
    QTest::newRow("frame, inside vgroup") << WireSchema::Frame << hex("1207 0A05 220153 2809");
    QTest::newRow("frame, inside download") << WireSchema::Frame << hex("5A08 0A0169 6203616263");
    // Number 7 appears twice at different levels: as a varint inside the new device and as a
    // string after it. The empty 0A00 and 1200 are there to satisfy the required fields.
    QTest::newRow("record, field 7")
        << WireSchema::DeviceRecord << hex("0A06 0A00 1200 3801 3A0178");
}

void tst_WireDecoding::unknownFieldsSurviveCopy()
{
    QFETCH(WireSchema, schema);
    QFETCH(QByteArray, bytes);

    const std::unique_ptr<Message> original = newWireMessage(schema);
    QVERIFY(parseWire(*original, bytes));
    const std::unique_ptr<Message> copy = newWireMessage(schema);
    copy->CopyFrom(*original);
    // Clearing the source before the comparison shows that the copy holds its own unknown fields
    // and does not refer to those of the original.
    original->Clear();
    QCOMPARE(serializeWire(*copy).toHex(), bytes.toHex());
}

void tst_WireDecoding::wholeBodyCopyKeepsUnknownFields()
{
    // 4001 is an unknown field inside the file metadata. A006 is the varint 800, field 100 with
    // wire type 0, at the top level.
    const QByteArray bytes = hex("0A05616C696365 2A04 0A02 4001 A00605");
    MessageBody received;
    QVERIFY(parseWire(received, bytes));
    // Each message has its own unknown set, so the top-level field 100 is not counted here.
    QCOMPARE(received.file().filemetadata().unknown_fields().field_count(), 1);

    MessageBody copied(received); // the record conversion copies the body whole
    MessageBody assigned;
    // Copy construction and assignment are separate generated functions, so both are exercised.
    assigned = received;
    received.Clear();
    QCOMPARE(serializeWire(copied).toHex(), bytes.toHex());
    QCOMPARE(serializeWire(assigned).toHex(), bytes.toHex());
}

void tst_WireDecoding::requiredFields_data()
{
    QTest::addColumn<WireSchema>("schema");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("parses");

    // The nesting is control, attributes message, attribute, then messageID "m" and isStarred
    // true. The two rows that follow drop one of these fields and shorten the enclosing lengths to
    // match.
    QTest::newRow("attribute complete")
        << WireSchema::Body << hex("2209 3A07 0A05 0A016D 1001") << true;
    QTest::newRow("attribute without isStarred")
        << WireSchema::Body << hex("2207 3A05 0A03 0A016D") << false;
    QTest::newRow("attribute without messageID")
        << WireSchema::Body << hex("2206 3A04 0A02 1001") << false;
    // Presence counts, not content: an empty string and an explicit false both satisfy the check.
    QTest::newRow("attribute with both empty or false")
        << WireSchema::Body << hex("2208 3A06 0A04 0A00 1000") << true;
    // An empty list has no element that could be incomplete.
    QTest::newRow("no attributes") << WireSchema::Body << hex("2202 3A00") << true;
    // One bad element is enough: the first attribute is complete, the second has only the ID "n",
    // and the whole body is refused.
    QTest::newRow("second attribute incomplete")
        << WireSchema::Body << hex("220E 3A0C 0A05 0A016D 1001 0A03 0A016E") << false;
    // The later action deletes the incomplete attributes message, so nothing is missing.
    QTest::newRow("incomplete attributes replaced by leave")
        << WireSchema::Body << hex("2207 3A05 0A03 0A016D 2202 1200") << true;
    QTest::newRow("new device complete")
        << WireSchema::DeviceRecord << hex("0A07 0A020401 1201AA") << true;
    QTest::newRow("new device pubkey only")
        << WireSchema::DeviceRecord << hex("0A04 0A020401") << false;
    QTest::newRow("new device ciphertext only")
        << WireSchema::DeviceRecord << hex("0A03 1201AA") << false;
    // The new device is present but empty, so both of its required fields are missing. In the last
    // row it is absent altogether and nothing is required.
    QTest::newRow("new device with nothing") << WireSchema::DeviceRecord << hex("0A00") << false;
    QTest::newRow("new device both empty")
        << WireSchema::DeviceRecord << hex("0A04 0A00 1200") << true;
    QTest::newRow("record with nothing") << WireSchema::DeviceRecord << QByteArray() << true;
}

void tst_WireDecoding::requiredFields()
{
    QFETCH(WireSchema, schema);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, parses);

    const std::unique_ptr<Message> message = newWireMessage(schema);
    // The result combines two conditions, readable bytes and complete messages. The partial parse
    // below repeats the first without the second.
    QCOMPARE(parseWire(*message, bytes), parses);
    // A partial parse reads the same bytes, so only the required-field check made the difference.
    QVERIFY(message->ParsePartialFromArray(bytes.constData(), bytes.size()));
    // IsInitialized looks through the messages that are set, nested ones included, so it has to
    // agree with the strict parse.
    QCOMPARE(message->IsInitialized(), parses);
}

void tst_WireDecoding::absentFieldsReadAsDefaults()
{
    SwitchboardMessage frame;
    // 0A00 makes logon present with no field in it, so the values below come from the schema's
    // declared defaults, which are not zero or false.
    QVERIFY(parseWire(frame, hex("0A00")));
    QCOMPARE(frame.content_case(), SwitchboardMessage::kLogon);
    QVERIFY(!frame.logon().has_response());
    QCOMPARE(frame.logon().response(), true);
    QCOMPARE(frame.logon().api_version(), quint64(2));
    // Logon is the active member, so kick_user() returns a default instance. Reading it does not
    // switch the oneof.
    QCOMPARE(frame.kick_user().code(), SwitchboardMessage_KickUser_KickCode_UNKNOWN);

    MessageBody body;
    QVERIFY(parseWire(body, hex("1200")));
    QVERIFY(!body.text().has_text());
    // An absent text reads as "Error", which a sender could also have written; only has_text()
    // tells the two apart.
    QCOMPARE(body.text().text(), std::string("Error"));
    // Members that are not set read as their default instances.
    QCOMPARE(body.file().imagemetadata().width(), quint64(0));
    // These are read accessors. Calling mutable_callmessage() instead would make that member
    // active and discard the text.
    QVERIFY(!body.callmessage().startinfo().has_version());
    // START is also the default, so a body without any call message appears to report a started
    // call unless presence is checked first.
    QCOMPARE(body.callmessage().summary().status(), MessageBody_CallMessage_CallStatus_START);
    QCOMPARE(body.keyverify().accept(), false);
    QCOMPARE(body.keyverify().reply(), false);
    QCOMPARE(body.control().update().activemembers_size(), 0);
    QCOMPARE(body.control().action_case(), MessageBody_Control::ACTION_NOT_SET);

    // A default read does not mark the field present, so nothing extra is written back.
    QCOMPARE(serializeWire(body).toHex(), QByteArray("1200"));
}

void tst_WireDecoding::outOfRangeEnumsBecomeUnknownFields_data()
{
    // The known column lists what the enum field still holds, the two unknown columns what was set
    // aside, and written the bytes expected on output, which may differ from the input.
    QTest::addColumn<WireSchema>("schema");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("known");
    QTest::addColumn<int>("unknownNumber");
    QTest::addColumn<quint64>("unknownValue");
    QTest::addColumn<QByteArray>("written");

    const QString callmessage = QStringLiteral("callmessage");
    // Status 7 is not a defined value. The field stays absent, and number 3 with value 7 goes to
    // the summary's unknown set.
    QTest::newRow("call summary status 7")
        << WireSchema::Body << hex("3204 1202 1807")
        << QStringList { callmessage, QStringLiteral("summary") } << QStringLiteral("status")
        << QList<int>() << 3 << quint64(7) << hex("3204 1202 1807");
    // Status arrives as 1 and then as 5. The unrecognized 5 does not overwrite the 1, so the last
    // value does not win here as it would for a valid one.
    QTest::newRow("call start status 5")
        << WireSchema::Body << hex("3206 0A04 40014005")
        << QStringList { callmessage, QStringLiteral("startInfo") } << QStringLiteral("status")
        << QList<int> { 1 } << 8 << quint64(5) << hex("3206 0A04 40014005");
    // Read as an unsigned number: a negative enum value is out of range too.
    QTest::newRow("call summary status -1")
        << WireSchema::Body << hex("320D 120B 18FFFFFFFFFFFFFFFFFF01")
        << QStringList { callmessage, QStringLiteral("summary") } << QStringLiteral("status")
        << QList<int>() << 3 << std::numeric_limits<quint64>::max()
        << hex("320D 120B 18FFFFFFFFFFFFFFFFFF01");
    QTest::newRow("kick code 9") << WireSchema::Frame << hex("2A02 1009")
                                 << QStringList { QStringLiteral("kick_user") }
                                 << QStringLiteral("code") << QList<int>() << 2 << quint64(9)
                                 << hex("2A02 1009");
    // Both rows using this path end in the same output. The packed input takes 5 bytes for its
    // three values, the unpacked output 6, so the enclosing lengths grow by one.
    const QStringList state { QStringLiteral("control"), QStringLiteral("update") };
    // The list keeps 0 and 1, while the 6 moves behind them: unknown fields are written after the
    // known ones, so the position of the bad value is lost.
    QTest::newRow("changes unpacked 6")
        << WireSchema::Body << hex("2208 0A06 3000 3006 3001") << state << QStringLiteral("changes")
        << QList<int> { 0, 1 } << 6 << quint64(6) << hex("2208 0A06 3000 3001 3006");
    // The 3.x runtime keeps an out-of-range value of a packed run as an unknown (unpacked)
    // field; older runtimes dropped it. Either way it never reaches the list of changes.
    QTest::newRow("changes packed 6")
        << WireSchema::Body << hex("2207 0A05 3203 000601") << state << QStringLiteral("changes")
        << QList<int> { 0, 1 } << 6 << quint64(6) << hex("2208 0A06 3000 3001 3006");
}

void tst_WireDecoding::outOfRangeEnumsBecomeUnknownFields()
{
    QFETCH(WireSchema, schema);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, path);
    QFETCH(QString, field);
    QFETCH(QList<int>, known);
    QFETCH(int, unknownNumber);
    QFETCH(quint64, unknownValue);
    QFETCH(QByteArray, written);

    const std::unique_ptr<Message> message = newWireMessage(schema);
    QVERIFY(parseWire(*message, bytes));
    const Message *holder = descend(*message, path);
    QVERIFY(holder);
    QCOMPARE(enumValues(*holder, field), known);
    // Taken from the message that holds the enum and not from the root, since the value is set
    // aside at the level where it was read.
    const UnknownFieldSet &unknown = holder->GetReflection()->GetUnknownFields(*holder);
    // Must come before the lines below, which index the first entry without checking that it
    // exists.
    QCOMPARE(unknown.field_count(), 1);
    QCOMPARE(unknown.field(0).number(), unknownNumber);
    // The type is checked first because varint() may only be called on a varint entry.
    QCOMPARE(unknown.field(0).type(), google::protobuf::UnknownField::TYPE_VARINT);
    QCOMPARE(quint64(unknown.field(0).varint()), unknownValue);
    QCOMPARE(serializeWire(*message).toHex(), written.toHex());
}

void tst_WireDecoding::changesPackedOrUnpacked_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Tags 30 and 32 are both field 6: wire type 0 for a single value, wire type 2 for a packed
    // run. The rows encode the same list 0, 1, 5.
    QTest::newRow("unpacked") << hex("3000 3001 3005");
    QTest::newRow("packed") << hex("3203 000105");
    QTest::newRow("mixed") << hex("3000 3202 0105");
    // Runs are appended to each other, so 00 followed by 01 05 still gives three entries.
    QTest::newRow("two packed runs") << hex("3201 00 3202 0105");
}

void tst_WireDecoding::changesPackedOrUnpacked()
{
    QFETCH(QByteArray, bytes);

    // The nested type is parsed on its own, so the rows need no tags or lengths for the control
    // and update levels around it.
    MessageBody_Control_State state;
    QVERIFY(parseWire(state, bytes));
    QCOMPARE(state.changes_size(), 3);
    QCOMPARE(state.changes(0), MessageBody_Control_Settings_Identifier_TTL);
    QCOMPARE(state.changes(1), MessageBody_Control_Settings_Identifier_BOR);
    QCOMPARE(state.changes(2), MessageBody_Control_Settings_Identifier_MASTERS);
    // With no value set aside, the three entries account for the whole input.
    QCOMPARE(state.unknown_fields().field_count(), 0);
    // Always written unpacked, one tag per entry.
    QCOMPARE(serializeWire(state).toHex(), QByteArray("300030013005"));
}

void tst_WireDecoding::widenedDurationsKeepLow32Bits_data()
{
    // Each duration has two columns: the full unsigned value as parsed, and the signed number left
    // when only its low 32 bits are kept.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<quint64>("ttl");
    QTest::addColumn<qint32>("ttlLow");
    QTest::addColumn<quint64>("bor");
    QTest::addColumn<qint32>("borLow");

    // In 8580808010 the first byte gives 5 and the last 16 * 2^28, which is 2^32, so the low half
    // is 5. The addition binds tighter than the stream operator: 2^32 + 5 goes in first, then 5 as
    // the next column. For bor, 2^31 sets only the sign bit, giving the smallest qint32.
    QTest::newRow("ttl 2^32+5, bor 2^31")
        << hex("088580808010 108080808008") << (Q_UINT64_C(1) << 32) + 5 << 5
        << (Q_UINT64_C(1) << 31) << std::numeric_limits<qint32>::min();
    // All 64 bits set leaves 32 set bits, which is -1. 80A305 is 35 * 128 + 5 * 16384 = 86400, and
    // that fits unchanged. The quint64 cast is needed because Qt Test requires the value's type to
    // match the column.
    QTest::newRow("widened -1 and one day")
        << hex("08FFFFFFFFFFFFFFFFFF01 1080A305") << std::numeric_limits<quint64>::max() << -1
        << quint64(86400) << 86400;
    QTest::newRow("absent") << QByteArray() << quint64(0) << 0 << quint64(0) << 0;
}

void tst_WireDecoding::widenedDurationsKeepLow32Bits()
{
    QFETCH(QByteArray, settings);
    QFETCH(quint64, ttl);
    QFETCH(qint32, ttlLow);
    QFETCH(quint64, bor);
    QFETCH(qint32, borLow);

    // The whole 64-bit value arrives; readers keep its low 32 bits as a signed number.
    MessageBody_Control_Settings parsed;
    QVERIFY(parseWire(parsed, settings));
    QCOMPARE(quint64(parsed.ttl()), ttl);
    QCOMPARE(quint64(parsed.bor()), bor);
    // Mask, then narrow to unsigned, then reinterpret as signed: 2^32 + 5 becomes 5, and
    // 0x80000000 becomes -2147483648.
    QCOMPARE(qint32(quint32(parsed.ttl() & 0xFFFFFFFFu)), ttlLow);
    QCOMPARE(qint32(quint32(parsed.bor() & 0xFFFFFFFFu)), borLow);
    // Only the reader's view is narrowed. The message still holds the full values and writes them
    // back unchanged.
    QCOMPARE(serializeWire(parsed).toHex(), settings.toHex());
}

void tst_WireDecoding::malformedInputFails_data()
{
    QTest::addColumn<WireSchema>("schema");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("body, string past the end") << WireSchema::Body << hex("0A05616C");
    QTest::newRow("body, sub-message past the end") << WireSchema::Body << hex("1204 0A02");
    // The last byte, 80, has its continuation bit set, but the sub-message ends there.
    QTest::newRow("body, varint cut short") << WireSchema::Body << hex("3202 1080");
    // Ten bytes of seven bits already cover 64 bits, so a varint that still continues after the
    // tenth is invalid.
    QTest::newRow("body, eleven-byte varint")
        << WireSchema::Body << hex("08FFFFFFFFFFFFFFFFFFFF01");
    // 0E is field 1 with wire type 6. Types 6 and 7 have no meaning in the format, so their length
    // is unknown and they cannot be skipped like an unknown field.
    QTest::newRow("body, wire type 6") << WireSchema::Body << hex("0E00");
    QTest::newRow("body, wire type 7") << WireSchema::Body << hex("0F00");
    QTest::newRow("body, field number 0") << WireSchema::Body << hex("0000");
    // A complete field followed by 00 is refused too: a message cannot be padded with zeros,
    // because zero is not a valid tag.
    QTest::newRow("body, trailing zero byte") << WireSchema::Body << hex("0A0161 00");
    QTest::newRow("body, end group without start") << WireSchema::Body << hex("0C");
    QTest::newRow("body, group never ended") << WireSchema::Body << hex("7B 0801");
    // 74 is 14 * 8 + 4, the end of group 14, while group 15 is the one that is open.
    QTest::newRow("body, group ended by another number") << WireSchema::Body << hex("7B 0801 74");
    // The one byte of the logon is a tag whose value would lie beyond the logon's end.
    QTest::newRow("frame, tag without value") << WireSchema::Frame << hex("0A01 08");
    QTest::newRow("frame, length past the frame") << WireSchema::Frame << hex("5A10 0A00");
    QTest::newRow("record, length past the frame") << WireSchema::DeviceRecord << hex("0A10 0A00");
    // The length decodes to 2^32 - 1, which would be -1 as a signed 32-bit number. It has to be
    // refused and not wrap around.
    QTest::newRow("record, huge length") << WireSchema::DeviceRecord << hex("0AFFFFFFFF0F");
}

void tst_WireDecoding::malformedInputFails()
{
    QFETCH(WireSchema, schema);
    QFETCH(QByteArray, bytes);

    const std::unique_ptr<Message> message = newWireMessage(schema);
    QVERIFY(!parseWire(*message, bytes));
}

void tst_WireDecoding::nestingDepthLimit_data()
{
    QTest::addColumn<WireSchema>("schema");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("parses");

    // None of the schemas nests itself, so only unknown groups can nest this deep.
    for (WireSchema schema : { WireSchema::Body, WireSchema::Frame, WireSchema::DeviceRecord }) {
        const QByteArray name = schema == WireSchema::Body ? "body"
            : schema == WireSchema::Frame                  ? "frame"
                                                           : "record";
        // 100 is protobuf's default recursion limit. The two rows stand on either side of it, so
        // raising or lowering the limit breaks one of them.
        QTest::newRow(name + ", 100 groups") << schema << 100 << true;
        QTest::newRow(name + ", 101 groups") << schema << 101 << false;
    }
}

void tst_WireDecoding::nestingDepthLimit()
{
    QFETCH(WireSchema, schema);
    QFETCH(int, depth);
    QFETCH(bool, parses);

    // Field 15 as a group: start tag 0x7B, end tag 0x7C.
    const QByteArray bytes = QByteArray(depth, '\x7B') + QByteArray(depth, '\x7C');
    // The tags are balanced, for example 7B 7B 7C 7C for depth 2, so depth is the only reason left
    // for a parse to fail.
    const std::unique_ptr<Message> message = newWireMessage(schema);
    QCOMPARE(parseWire(*message, bytes), parses);
}

void tst_WireDecoding::stringsAreNotCheckedForUtf8()
{
    // Invalid UTF-8 in string fields is taken and written back byte for byte.
    const QByteArray body = hex("0A02FFFE 1203 0A01C3 3A01 80");
    MessageBody parsedBody;
    QVERIFY(parseWire(parsedBody, body));
    QCOMPARE(parsedBody.senderusername(), std::string("\xFF\xFE"));
    QCOMPARE(serializeWire(parsedBody).toHex(), body.toHex());

    const QByteArray frame = hex("1A03 0A01C0");
    SwitchboardMessage parsedFrame;
    QVERIFY(parseWire(parsedFrame, frame));
    QCOMPARE(parsedFrame.vinfo().info(), std::string("\xC0"));
    QCOMPARE(serializeWire(parsedFrame).toHex(), frame.toHex());

    MessageBody built;
    // The setter does not check either, so text built locally can carry bytes that are not valid
    // UTF-8.
    built.mutable_text()->set_text(std::string("\xED\xA0\x80", 3)); // a lone surrogate
    QCOMPARE(serializeWire(built).toHex(), QByteArray("12050a03eda080"));
}

QTEST_GUILESS_MAIN(tst_WireDecoding)
#include "tst_WireDecoding.moc"
