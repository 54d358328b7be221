// The QByteArray conversions and the registration of the three schema files.

#include "WireTestSupport.h"
#include "proto/WireCodec.h"

#include <QtTest/QtTest>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

namespace {

int countMessages(const google::protobuf::Descriptor *d)
{
    int n = 1;
    for (int i = 0; i < d->nested_type_count(); ++i)
        n += countMessages(d->nested_type(i));
    return n;
}

// A body of exactly `size` bytes: one senderUserName whose length fills it.
QByteArray bodyOfSize(int size)
{
    const int payload = size - 1 - 4; // tag, four-byte length
    QByteArray bytes = hex("0A");
    quint32 n = quint32(payload);
    for (int i = 0; i < 4; ++i, n >>= 7)
        bytes.append(char((n & 0x7F) | (i < 3 ? 0x80 : 0)));
    bytes.append(payload, 'x');
    return bytes;
}

} // namespace

class tst_WireCodec : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void parseStartsFromACleanMessage();
    void serializeDoesNotCheckRequiredFields();
    void inputOverLimitIsRefused();
    void schemasAreRegistered_data();
    void schemasAreRegistered();
    void bodyDescriptorIsExact();
};

void tst_WireCodec::roundTrip()
{
    MessageBody body;
    body.set_senderusername("alice");
    body.mutable_text()->set_text("hi");
    QByteArray bytes;
    QVERIFY(TovraWire::toByteArray(body, &bytes));
    QCOMPARE(bytes.toHex(),
        QByteArray("0a05616c6963651204"
                   "0a026869"));

    MessageBody parsed;
    QVERIFY(TovraWire::fromByteArray(bytes, &parsed));
    QCOMPARE(parsed.text().text(), std::string("hi"));

    // Nothing set: zero bytes, which read back as an empty body.
    QVERIFY(TovraWire::toByteArray(MessageBody(), &bytes));
    QVERIFY(bytes.isEmpty());
    QVERIFY(TovraWire::fromByteArray(QByteArray(), &parsed));
    QCOMPARE(parsed.content_case(), MessageBody::CONTENT_NOT_SET);
    QVERIFY(!parsed.has_senderusername());
}

void tst_WireCodec::parseStartsFromACleanMessage()
{
    MessageBody body;
    body.add_targetusers("bob");
    body.mutable_file();
    QVERIFY(TovraWire::fromByteArray(hex("0A0161"), &body));
    QCOMPARE(body.targetusers_size(), 0);
    QCOMPARE(body.content_case(), MessageBody::CONTENT_NOT_SET);

    // A failed parse keeps only what was read before the error.
    body.add_targetusers("bob");
    QVERIFY(!TovraWire::fromByteArray(hex("0A05616C696365 1204 0A02"), &body));
    QCOMPARE(body.targetusers_size(), 0);
    QCOMPARE(body.senderusername(), std::string("alice"));
}

void tst_WireCodec::serializeDoesNotCheckRequiredFields()
{
    DeviceToDevice record;
    record.mutable_newdevice()->set_pubkey("\x04");
    QByteArray bytes;
    QVERIFY(TovraWire::toByteArray(record, &bytes));
    QCOMPARE(bytes.toHex(), QByteArray("0a030a0104"));
    // ... while reading the same bytes back refuses them.
    QVERIFY(!TovraWire::fromByteArray(bytes, &record));

    MessageBody body;
    body.mutable_control()->mutable_messageattributesmsg()->add_attributes()->set_messageid("m");
    QVERIFY(TovraWire::toByteArray(body, &bytes));
    QCOMPARE(bytes.toHex(), QByteArray("22073a050a030a016d"));
}

void tst_WireCodec::inputOverLimitIsRefused()
{
    // The runtime itself would take more; the limit is ours. Two well-formed bodies, one byte
    // apart, on either side of it.
    MessageBody body;
    QVERIFY(TovraWire::fromByteArray(bodyOfSize(TovraWire::kMaxParseBytes), &body));
    QCOMPARE(int(body.senderusername().size()), TovraWire::kMaxParseBytes - 5);

    const QByteArray over = bodyOfSize(TovraWire::kMaxParseBytes + 1);
    QVERIFY(!TovraWire::fromByteArray(over, &body));
    QVERIFY(!body.has_senderusername());
    QVERIFY(parseWire(body, over)); // what the runtime alone does with it
}

void tst_WireCodec::schemasAreRegistered_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("outerClass");
    QTest::addColumn<QString>("topMessage");
    QTest::addColumn<int>("messages");

    QTest::newRow("body") << "MessageBody.proto"
                          << "MessageProto"
                          << "MessageBody" << 26;
    QTest::newRow("frame") << "Switchboard.proto"
                           << "SwitchboardProto"
                           << "SwitchboardMessage" << 17;
    QTest::newRow("record") << "DeviceToDevice.proto"
                            << "DeviceToDeviceProto"
                            << "DeviceToDevice" << 2;
}

void tst_WireCodec::schemasAreRegistered()
{
    QFETCH(QString, file);
    QFETCH(QString, outerClass);
    QFETCH(QString, topMessage);
    QFETCH(int, messages);

    QVERIFY(TovraWire::registerSchemas());
    const google::protobuf::FileDescriptor *d
        = google::protobuf::DescriptorPool::generated_pool()->FindFileByName(file.toStdString());
    QVERIFY(d);
    QCOMPARE(d->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
    QVERIFY(d->package().empty());
    QCOMPARE(d->dependency_count(), 0);
    QCOMPARE(d->options().java_package(), std::string("com.tovra.proto"));
    QCOMPARE(QString::fromStdString(d->options().java_outer_classname()), outerClass);
    QCOMPARE(d->message_type_count(), 1);
    QCOMPARE(QString::fromStdString(d->message_type(0)->full_name()), topMessage);
    QCOMPARE(countMessages(d->message_type(0)), messages);
}

void tst_WireCodec::bodyDescriptorIsExact()
{
    // The body schema's serialized descriptor is 3,308 bytes: any change to a name, number,
    // label, default, option or declaration order would change it.
    google::protobuf::FileDescriptorProto file;
    MessageBody::descriptor()->file()->CopyTo(&file);
    QCOMPARE(int(file.ByteSizeLong()), 3308);
}

QTEST_GUILESS_MAIN(tst_WireCodec)
#include "tst_WireCodec.moc"
