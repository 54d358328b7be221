// Identity-verification messages: what each kind puts on the wire, how a received record is
// classified by the fields present, which bodies are not verification messages, and who is named
// as target.

#include "core/control/TovraKeyVerificationMessage.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/TovraTestHosts.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace TovraCore;

using RecordBuilder = std::function<void(MessageBody_KeyVerify &)>;
using BodyBuilder = std::function<void(MessageBody &)>;
// QTest::addColumn and QFETCH carry each value in a QVariant, which needs the std::function types
// known to the meta-type system. Without these two declarations the builder columns would not
// compile.
Q_DECLARE_METATYPE(RecordBuilder)
Q_DECLARE_METATYPE(BodyBuilder)

namespace {

// A failed parse can leave fields already read in the message, so the body is cleared. A caller
// then sees has_keyverify() as false and fails on that check instead of comparing half a record.
MessageBody parse(const QByteArray &bytes)
{
    MessageBody body;
    if (!TovraWire::fromByteArray(bytes, &body))
        body.Clear();
    return body;
}

// The fields on the wire, in field order: k key, a accept, r reply, v verifiedKey, h videoHash,
// p postponedIDHash.
QString present(const MessageBody_KeyVerify &r)
{
    // Presence is tested, not the value: a completion sets reply to false and still shows an r. An
    // accept holding every field it may carry reads "karvh-", and a decline reads "-ar---".
    QString s;
    s += r.has_key() ? QLatin1Char('k') : QLatin1Char('-');
    s += r.has_accept() ? QLatin1Char('a') : QLatin1Char('-');
    s += r.has_reply() ? QLatin1Char('r') : QLatin1Char('-');
    s += r.has_verifiedkey() ? QLatin1Char('v') : QLatin1Char('-');
    s += r.has_videohash() ? QLatin1Char('h') : QLatin1Char('-');
    s += r.has_postponedidhash() ? QLatin1Char('p') : QLatin1Char('-');
    return s;
}

} // namespace

// The fixture is set up once for the whole run, while init and cleanup run around every data row.
// Each row thus starts with an open database and newly created users.
class tst_TovraKeyVerificationMessage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void kindsOnTheWire_data();
    void kindsOnTheWire();
    void receivedKinds_data();
    void receivedKinds();
    void otherContentIsNoVerification_data();
    void otherContentIsNoVerification();
    void peerNamedOnlyInOneToOne_data();
    void peerNamedOnlyInOneToOne();

private:
    ModelTest::Fixture m_fixture;
    // Both pointers are replaced by init for each row. They must not be kept beyond the
    // closeDatabase call in cleanup.
    TovraUser *m_bob = nullptr;
    TovraUser *m_carol = nullptr;
};

void tst_TovraKeyVerificationMessage::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_TovraKeyVerificationMessage::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_TovraKeyVerificationMessage::init()
{
    QVERIFY(m_fixture.openDatabase());
    // The sender name on the wire is later compared with this user's name, so a missing self user
    // has to stop the row here and not crash it there.
    QVERIFY(TovraUser::getSelfUser());
    int status = 0;
    m_bob = TovraUser::createUserWithUsername(QStringLiteral("bob"), &status);
    m_carol = TovraUser::createUserWithUsername(QStringLiteral("carol"), &status);
    // The status value is not looked at; a null pointer is what counts as failure here.
    QVERIFY(m_bob && m_carol);
}

void tst_TovraKeyVerificationMessage::cleanup()
{
    m_fixture.closeDatabase();
}

void tst_TovraKeyVerificationMessage::kindsOnTheWire_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("verifiedKey");
    // The mask is built by present(). The reply and accept columns hold the values read back, and
    // a field missing from the wire reads as false, which is why "not now" has false in both.
    QTest::addColumn<QString>("fields");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<bool>("accept");
    // Every kind is given every value; only what the kind carries goes out.
    QTest::newRow("request") << 1 << QByteArray("peer key") << QStringLiteral("k-r-h-") << true
                             << false;
    QTest::newRow("request without peer key")
        << 1 << QByteArray() << QStringLiteral("k-r-h-") << true << false;
    QTest::newRow("accept") << 2 << QByteArray("peer key") << QStringLiteral("karvh-") << true
                            << true;
    // An empty verifiedKey leaves the field out of an accept, turning "karvh-" into "kar-h-". The
    // "not now" kind behaves differently and writes it even when empty.
    QTest::newRow("accept without peer key")
        << 2 << QByteArray() << QStringLiteral("kar-h-") << true << true;
    QTest::newRow("complete") << 3 << QByteArray("peer key") << QStringLiteral("-arv--") << false
                              << true;
    QTest::newRow("complete without peer key")
        << 3 << QByteArray() << QStringLiteral("-ar---") << false << true;
    QTest::newRow("decline") << 4 << QByteArray("peer key") << QStringLiteral("-ar---") << false
                             << false;
    QTest::newRow("not now") << 5 << QByteArray("peer key") << QStringLiteral("---v-p") << false
                             << false;
    // The empty key must still be present on the wire. A postponed id with no verifiedKey field is
    // classified as 0, so dropping the field would make this message unrecognisable to the
    // receiver.
    QTest::newRow("not now with empty key")
        << 5 << QByteArray() << QStringLiteral("---v-p") << false << false;
    // Kind 0 still produces a body with a verification record in it, just with no field set, so it
    // decodes to a message of kind 0 and not to null.
    QTest::newRow("unrecognised") << 0 << QByteArray("peer key") << QStringLiteral("------")
                                  << false << false;
}

void tst_TovraKeyVerificationMessage::kindsOnTheWire()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, verifiedKey);
    QFETCH(QString, fields);
    QFETCH(bool, reply);
    QFETCH(bool, accept);
    // The second argument is text for local use. The raw bytes are searched for it below, which
    // catches it in whatever field it might have slipped into.
    TovraKeyVerificationMessage message(kind, QStringLiteral("not sent"));
    message.setKey(QByteArray("my data key"));
    message.videoHash = QStringLiteral("abc123");
    message.verifiedKey = verifiedKey;
    message.postponedIDHash = QStringLiteral("bob@tovra");
    // Serializing without a conversation is allowed and still fills in the sender name.
    const QByteArray bytes = message.serialize(nullptr);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains("not sent"));
    const MessageBody body = parse(bytes);
    QVERIFY(body.has_keyverify());
    const MessageBody_KeyVerify &r = body.keyverify();
    QCOMPARE(present(r), fields);
    QCOMPARE(r.reply(), reply);
    QCOMPARE(r.accept(), accept);
    // The mask comparison above has settled which fields exist, so each value is checked just
    // where its field is present.
    if (r.has_key())
        QCOMPARE(QByteArray::fromStdString(r.key()), QByteArray("my data key"));
    if (r.has_videohash())
        QCOMPARE(QString::fromStdString(r.videohash()), QStringLiteral("abc123"));
    if (r.has_verifiedkey())
        QCOMPARE(QByteArray::fromStdString(r.verifiedkey()), verifiedKey);
    if (r.has_postponedidhash())
        QCOMPARE(QString::fromStdString(r.postponedidhash()), QStringLiteral("bob@tovra"));
    QCOMPARE(
        QString::fromStdString(body.senderusername()), TovraUser::getSelfUser()->getUserName());

    // What goes out comes back as the same kind with the same values.
    const std::unique_ptr<TovraKeyVerificationMessage> decoded(
        TovraKeyVerificationMessage::fromMessageBody(body));
    QVERIFY(decoded);
    QCOMPARE(decoded->messageKind(), kind);
    // A field that was not sent comes back as an empty array, so a decline decodes with an empty
    // key although setKey was called on the original.
    QCOMPARE(decoded->key(), r.has_key() ? QByteArray("my data key") : QByteArray());
    QCOMPARE(decoded->verifiedKey, r.has_verifiedkey() ? verifiedKey : QByteArray());
    QCOMPARE(decoded->reply, reply ? 1 : 0);
    QCOMPARE(decoded->accept, accept ? 1 : 0);
}

void tst_TovraKeyVerificationMessage::receivedKinds_data()
{
    QTest::addColumn<RecordBuilder>("build");
    QTest::addColumn<int>("kind");
    using R = MessageBody_KeyVerify;
    QTest::newRow("request") << RecordBuilder([](R &r) {
        r.set_reply(true);
        r.set_key("k");
    }) << 1;
    // Presence decides, not content: a key field of zero length is enough for a request, while the
    // same record with no key field is unrecognised.
    QTest::newRow("request with an empty key present") << RecordBuilder([](R &r) {
        r.set_reply(true);
        r.set_key("");
    }) << 1;
    QTest::newRow("reply without key") << RecordBuilder([](R &r) { r.set_reply(true); }) << 0;
    QTest::newRow("accept") << RecordBuilder([](R &r) {
        r.set_reply(true);
        r.set_accept(true);
        r.set_key("k");
    }) << 2;
    QTest::newRow("accept without key") << RecordBuilder([](R &r) {
        r.set_reply(true);
        r.set_accept(true);
    }) << 0;
    QTest::newRow("complete") << RecordBuilder([](R &r) {
        r.set_reply(false);
        r.set_accept(true);
    }) << 3;
    // An accept field that is present and false makes the record a decline, whatever reply and key
    // say. Without that precedence this record would look like a request, since it has reply true
    // and a key.
    QTest::newRow("reply true, accept false, key: decline") << RecordBuilder([](R &r) {
        r.set_reply(true);
        r.set_accept(false);
        r.set_key("k");
    }) << 4;
    QTest::newRow("accept false alone") << RecordBuilder([](R &r) { r.set_accept(false); }) << 4;
    QTest::newRow("accept true without reply")
        << RecordBuilder([](R &r) { r.set_accept(true); }) << 0;
    // Accept true fits neither accept nor complete while reply is missing. Classification then
    // goes on to the not-now fields, and as both are present the result is 5 and not 0.
    QTest::newRow("accept true without reply, with not-now fields") << RecordBuilder([](R &r) {
        r.set_accept(true);
        r.set_verifiedkey("v");
        r.set_postponedidhash("p");
    }) << 5;
    QTest::newRow("not now with empty fields present") << RecordBuilder([](R &r) {
        r.set_verifiedkey("");
        r.set_postponedidhash("");
    }) << 5;
    QTest::newRow("postponed id alone")
        << RecordBuilder([](R &r) { r.set_postponedidhash("p"); }) << 0;
    QTest::newRow("empty record") << RecordBuilder([](R &) {}) << 0;
}

void tst_TovraKeyVerificationMessage::receivedKinds()
{
    QFETCH(RecordBuilder, build);
    QFETCH(int, kind);
    MessageBody body;
    // Calling mutable_keyverify creates the record even if the builder sets nothing. The "empty
    // record" row therefore tests an existing record without fields, not a body without a record.
    build(*body.mutable_keyverify());
    // Through the wire, so that presence is what a peer's bytes say.
    QByteArray bytes;
    QVERIFY(TovraWire::toByteArray(body, &bytes));
    const std::unique_ptr<TovraKeyVerificationMessage> decoded(
        TovraKeyVerificationMessage::fromMessageBody(parse(bytes)));
    // An unrecognised record still gives a message object, of kind 0. Null is kept for bodies that
    // hold no verification record at all.
    QVERIFY(decoded);
    QCOMPARE(decoded->messageKind(), kind);
}

void tst_TovraKeyVerificationMessage::otherContentIsNoVerification_data()
{
    QTest::addColumn<BodyBuilder>("build");
    QTest::newRow("text") << BodyBuilder([](MessageBody &b) { b.mutable_text()->set_text("hi"); });
    // The mutable accessor alone marks the part as present, so the body has control content
    // although none of its fields are set.
    QTest::newRow("control") << BodyBuilder([](MessageBody &b) { b.mutable_control(); });
    QTest::newRow("file") << BodyBuilder([](MessageBody &b) { b.mutable_file(); });
    QTest::newRow("call") << BodyBuilder([](MessageBody &b) { b.mutable_callmessage(); });
    QTest::newRow("nothing") << BodyBuilder([](MessageBody &) {});
}

void tst_TovraKeyVerificationMessage::otherContentIsNoVerification()
{
    QFETCH(BodyBuilder, build);
    MessageBody body;
    build(body);
    QVERIFY(!TovraKeyVerificationMessage::fromMessageBody(body));
}

void tst_TovraKeyVerificationMessage::peerNamedOnlyInOneToOne_data()
{
    QTest::addColumn<QString>("vGroupID");
    QTest::addColumn<int>("members");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("one-to-one") << QStringLiteral("0123456789abcdef") << 1 << QStringList { "bob" };
    QTest::newRow("one-to-one names its first member only")
        << QStringLiteral("1123456789abcdef") << 2 << QStringList { "bob" };
    QTest::newRow("one-to-one without members")
        << QStringLiteral("2123456789abcdef") << 0 << QStringList {};
    // This row and the next differ from the first one in the id alone: S marks a room and G a
    // group, and neither names a target.
    QTest::newRow("room") << QStringLiteral("S123456789abcdef") << 1 << QStringList {};
    QTest::newRow("group") << QStringLiteral("G123456789abcdef") << 1 << QStringList {};
    QTest::newRow("no conversation") << QString() << 0 << QStringList {};
}

void tst_TovraKeyVerificationMessage::peerNamedOnlyInOneToOne()
{
    QFETCH(QString, vGroupID);
    QFETCH(int, members);
    QFETCH(QStringList, targets);
    TovraConvo *convo = nullptr;
    if (!vGroupID.isEmpty()) {
        // The count cuts the list from the front: 0 gives no members, 1 gives Bob, 2 gives Bob and
        // Carol.
        const QList<TovraUser *> users = QList<TovraUser *> { m_bob, m_carol }.mid(0, members);
        // The type passed is OneToOne for every row, including the S and G ids. The empty target
        // list expected for those rows therefore has to follow from the id and not from the type.
        convo = new TovraConvo(
            vGroupID, QString(), users, 3600, TovraConvo::OneToOne, false, 0); // list-owned
    }
    // The target does not depend on the kind, so the same list is expected for all five recognised
    // kinds.
    for (int kind = 1; kind <= 5; ++kind) {
        TovraKeyVerificationMessage message(kind, QString());
        message.setKey("k");
        const MessageBody body = parse(message.serialize(convo));
        QStringList sent;
        for (const std::string &name : body.targetusers())
            sent << QString::fromStdString(name);
        QCOMPARE(sent, targets);
    }
}

QTEST_GUILESS_MAIN(tst_TovraKeyVerificationMessage)
#include "tst_TovraKeyVerificationMessage.moc"
