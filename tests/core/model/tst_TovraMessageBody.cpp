// Message bodies: display texts with mentions (names with markup included), mentions found in text
// being sent, text bodies for conversations, file bodies and the file message.

#include "ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessageText.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraSecureFileTransferMessage.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QtTest>

using TovraCore::FileInfo;
using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraSecureFileTransferMessage;
using TovraCore::TovraUser;

namespace {

// One expected or supplied mention. The range is half open and counts QString units with the @
// sign included, so in "hi @all" it is 3 to 7, and end equals the text length.
struct Mention
{
    int start;
    int end;
    QString user; // user name, "@all", or an unknown id
};

} // namespace

// Needed before a list of mentions can go through a QVariant, which is how QTest::addColumn() and
// QFETCH pass row data. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(QList<Mention>)

class tst_TovraMessageBody : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    // QtTest runs init() and cleanup() around every data row, not just every test function, so the
    // data-driven tests create their users again for each row.
    void init();
    void cleanup() { m_fixture.closeDatabase(); }

    void displayText_data();
    void displayText();
    void outboxIsEscapedWithoutMentions();
    void addMentions_data();
    void addMentions();
    void encodeTextBodies();
    void serializeFailureLogsSizesOnly();
    void fileSerializeFailureLogsSizesOnly();
    void parseBodyOfStoredText();
    void fileBodies();
    void fileMessageBuild_data();
    void fileMessageBuild();
    void fileInfoConversion();

private:
    TovraUser *user(const QString &name, const QString &first = QString(),
        const QString &last = QString(), const QString &custom = QString());
    // Set up once for the whole class, while its database is opened and closed around each row.
    ModelTest::Fixture m_fixture;
};

void tst_TovraMessageBody::initTestCase()
{
    qRegisterMetaType<QList<Mention>>();
    QVERIFY(m_fixture.setUp());
}

void tst_TovraMessageBody::init()
{
    QVERIFY(m_fixture.openDatabase());
    // Several tests compare the sender name with the self user or expect a mention of that user,
    // so a missing one stops the test here instead of crashing later.
    QVERIFY(TovraUser::getSelfUser());
}

// Creates a user and sets the name parts directly on the object. An empty part simply stays empty.
// The result is null when creation fails, and the status code is not reported.
TovraUser *tst_TovraMessageBody::user(
    const QString &name, const QString &first, const QString &last, const QString &custom)
{
    int status = 0;
    TovraUser *u = TovraUser::createUserWithUsername(name, &status);
    if (u) {
        u->firstName = first;
        u->lastName = last;
        u->userCustomName = custom;
    }
    return u;
}

void tst_TovraMessageBody::displayText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Mention>>("mentions");
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("mentionsMe");

    QTest::newRow("plain with markup") << "a<b" << QList<Mention>() << "a&lt;b" << false;
    // A mention of everybody counts as a mention of the self user, hence the true flag.
    QTest::newRow("everybody") << "hi @all" << QList<Mention> { { 3, 7, "@all" } } << "hi @all"
                               << true;
    // displayText() does not create alice as it does dan, mal and ann. The row relies on the
    // fixture's own user having that name.
    QTest::newRow("me") << "hey @alice!" << QList<Mention> { { 4, 10, "alice" } } << "hey @alice!"
                        << true;
    // The range 4 to 8 covers "@dan" and is replaced by the @ sign plus first and last name run
    // together.
    QTest::newRow("display name, spaces removed")
        << "ask @dan now" << QList<Mention> { { 4, 8, "dan" } } << "ask @DanielSmith now" << false;
    // The custom name set in displayText() has leading, trailing and doubled spaces. All of them
    // must go, so that the mention stays one word, and the full stop after the range must survive.
    QTest::newRow("display name of several words: one mention")
        << "cc @ann." << QList<Mention> { { 3, 7, "ann" } } << "cc @AnnMarievanDyke." << false;
    // An id that matches no user leaves the typed text as it was.
    QTest::newRow("unknown user") << "ask @zed" << QList<Mention> { { 4, 8, "zed-unknown" } }
                                  << "ask @zed" << false;
    // Offsets refer to the raw text, not to the escaped one. The three characters before the
    // mention grow to 13 once escaped, so applying the range 3 to 7 after escaping would cut into
    // the entities.
    QTest::newRow("markup before the mention") << "<<&@dan ok" << QList<Mention> { { 3, 7, "dan" } }
                                               << "&lt;&lt;&amp;@DanielSmith ok" << false;
    // The substituted name comes from user data and must be escaped like the text around it.
    // Single quotes are expected as entities too, which QString::toHtmlEscaped() alone would not
    // produce.
    QTest::newRow("name with markup") << "to @mal." << QList<Mention> { { 3, 7, "mal" } }
                                      << "to @&lt;imgsrc=xonerror=&apos;y&apos;&gt;." << false;
    // The later range is listed first. The result must be the same as for sorted entries, with
    // each name landing in its own place.
    QTest::newRow("two mentions out of order")
        << "@dan & @mal" << QList<Mention> { { 7, 11, "mal" }, { 0, 4, "dan" } }
        << "@DanielSmith &amp; @&lt;imgsrc=xonerror=&apos;y&apos;&gt;" << false;
    // The text has 4 units and the range ends at 40, so the entry is ignored as a whole, not
    // clipped to the text.
    QTest::newRow("range past the end")
        << "@dan" << QList<Mention> { { 0, 40, "dan" } } << "@dan" << false;
    // The second range starts at 2, inside the first one, which ends at 4. Only the first is
    // applied, and the " x" that the second would have swallowed stays.
    QTest::newRow("overlapping ranges")
        << "@dan x" << QList<Mention> { { 0, 4, "dan" }, { 2, 6, "mal" } } << "@DanielSmith x"
        << false;
    // The emoji is one code point but two QString units, so with the space the mention starts at
    // 3. Counting code points would give 2, and counting UTF-8 bytes would give 5.
    QTest::newRow("surrogate pairs before")
        << QString::fromUtf8("\xF0\x9F\x98\x80 @dan") << QList<Mention> { { 3, 7, "dan" } }
        << QString::fromUtf8("\xF0\x9F\x98\x80 @DanielSmith") << false;
}

void tst_TovraMessageBody::displayText()
{
    QFETCH(QString, text);
    QFETCH(QList<Mention>, mentions);
    QFETCH(QString, html);
    QFETCH(bool, mentionsMe);
    // The users must exist before the ids are looked up below, and before displayText() resolves
    // them to names.
    user(QStringLiteral("dan"), QStringLiteral("Daniel"), QStringLiteral("Smith"));
    user(QStringLiteral("mal"), QString(), QString(), QStringLiteral("<img src=x onerror='y'>"));
    user(QStringLiteral("ann"), QString(), QString(), QStringLiteral(" Ann Marie  van Dyke "));

    MessageBody body;
    MessageBody_Text *textBody = body.mutable_text();
    textBody->set_text(text.toStdString());
    for (const Mention &m : qAsConst(mentions)) {
        auto *entry = textBody->add_mentionlist();
        entry->set_startindex(quint64(m.start));
        entry->set_endindex(quint64(m.end));
        QString id = m.user;
        // The rows name users by user name, but a body carries user ids. "@all" is passed on
        // literally, and a name without a match is kept unchanged, which is what the unknown user
        // row needs.
        if (id != QLatin1String("@all")) {
            if (TovraUser *u
                = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(m.user)))
                id = u->userId();
        }
        entry->set_userid(id.toStdString());
    }
    // Starts as the opposite of the expected value, so the check passes only if displayText()
    // writes the flag in both cases.
    bool flag = !mentionsMe;
    QCOMPARE(TovraMessage::displayText(*textBody, true, &flag), html);
    QCOMPARE(flag, mentionsMe);

    // The same body through a received record.
    QByteArray bytes;
    QVERIFY(TovraWire::toByteArray(body, &bytes));
    TovraInbox inbox(TovraMessage::Downloaded, false, QStringLiteral("m"), QString(), 1000, 0,
        1700000000, 0, QString(), QString(), 0);
    inbox.saveEnabled = false;
    inbox.setBodyData(bytes, false, false);
    // The text is rendered here because the record had none yet. parseBodyOfStoredText() covers a
    // record that already has its text.
    QCOMPARE(inbox.bodyText, html);
    QCOMPARE(inbox.mentionsMe, mentionsMe);
}

// With false as the second argument, the mention entry is ignored: "@dan" is not turned into
// "@DanielSmith", markup is still escaped, and the flag, started as true, must be cleared.
void tst_TovraMessageBody::outboxIsEscapedWithoutMentions()
{
    TovraUser *dan = user(QStringLiteral("dan"), QStringLiteral("Daniel"), QStringLiteral("Smith"));
    MessageBody body;
    body.mutable_text()->set_text("@dan <i>");
    auto *entry = body.mutable_text()->add_mentionlist();
    entry->set_startindex(0);
    entry->set_endindex(4);
    entry->set_userid(dan->userId().toStdString());
    bool flag = true;
    QCOMPARE(
        TovraMessage::displayText(body.text(), false, &flag), QStringLiteral("@dan &lt;i&gt;"));
    QVERIFY(!flag);
}

void tst_TovraMessageBody::addMentions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Mention>>("expected");
    // The second mention starts at 12 and has 8 units, the @ sign and "abc.def", so it ends at 20.
    // A dot inside a user name belongs to the mention.
    QTest::newRow("everybody and a dotted name")
        << "ab @all xyz @abc.def" << QList<Mention> { { 3, 7, "@all" }, { 12, 20, "abc.def" } };
    // The final dot sits at 12, just past the range 4 to 12, because it ends the sentence and not
    // the name.
    QTest::newRow("full stop not included")
        << "see @abc.def." << QList<Mention> { { 4, 12, "abc.def" } };
    // The reverse of what displayText() does: first and last name run together lead back to the
    // user dan. The range covers the text as typed, 12 units from 3 to 15.
    QTest::newRow("first and last name")
        << "hi @DanielSmith" << QList<Mention> { { 3, 15, "dan" } };
    // An @ word that matches nobody gives no entry at all, rather than an entry with an unknown
    // id.
    QTest::newRow("unknown name") << "hi @nobody" << QList<Mention>();
    QTest::newRow("no mention") << "mail me at x" << QList<Mention>();
}

void tst_TovraMessageBody::addMentions()
{
    QFETCH(QString, text);
    QFETCH(QList<Mention>, expected);
    user(QStringLiteral("abc.def"));
    user(QStringLiteral("dan"), QStringLiteral("Daniel"), QStringLiteral("Smith"));
    MessageBody_Text body;
    TovraMessage::addMentions(text, &body);
    // A failed QCOMPARE returns from the test, so the loop below never indexes past the end of the
    // mention list.
    QCOMPARE(body.mentionlist_size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(int(body.mentionlist(i).startindex()), expected[i].start);
        QCOMPARE(int(body.mentionlist(i).endindex()), expected[i].end);
        QString id = expected[i].user;
        // The lookup result is used without a null check, so a new row may name only "@all" or a
        // user created at the top of this test.
        if (id != QLatin1String("@all"))
            id = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(id))->userId();
        QCOMPARE(QString::fromStdString(body.mentionlist(i).userid()), id);
    }
}

void tst_TovraMessageBody::encodeTextBodies()
{
    TovraUser *dan = user(QStringLiteral("dan"), QStringLiteral("Daniel"), QStringLiteral("Smith"));
    auto *group = new TovraConvo(
        QStringLiteral("Gbody"), QString(), { dan }, 3600, TovraConvo::Group, true, 0);
    MessageBody body;
    QVERIFY(TovraWire::fromByteArray(
        TovraMessage::encodeTextBody(QStringLiteral("hi @dan"), group), &body));
    QCOMPARE(
        QString::fromStdString(body.senderusername()), TovraUser::getSelfUser()->getUserName());
    QCOMPARE(QString::fromStdString(body.text().text()), QStringLiteral("hi @dan"));
    QCOMPARE(body.text().mentionlist_size(), 1);
    // A group body names no target users. The one-to-one body below must name the other member.
    QCOMPARE(body.targetusers_size(), 0);

    const QString oneId = TovraConvo::computeVGroupID({ dan }, TovraConvo::OneToOne);
    auto *one = new TovraConvo(oneId, QString(), { dan }, 3600, TovraConvo::OneToOne, true, 0);
    // The same message object is filled again, so the mention left by the group body must be gone
    // after parsing.
    QVERIFY(TovraWire::fromByteArray(
        TovraMessage::encodeTextBody(QStringLiteral("hi @dan"), one), &body));
    QCOMPARE(body.text().mentionlist_size(), 0); // only rooms and groups carry mentions
    QCOMPARE(body.targetusers_size(), 1);
    QCOMPARE(QString::fromStdString(body.targetusers(0)), QStringLiteral("dan"));
}

// A record that already has its text keeps it. The body holds a mention of everybody, so rendering
// it again would show up both in the text and in mentionsMe.
void tst_TovraMessageBody::parseBodyOfStoredText()
{
    MessageBody body;
    body.mutable_text()->set_text("@all fresh");
    auto *entry = body.mutable_text()->add_mentionlist();
    entry->set_startindex(0);
    entry->set_endindex(4);
    entry->set_userid("@all");
    QByteArray bytes;
    QVERIFY(TovraWire::toByteArray(body, &bytes));
    TovraInbox inbox(TovraMessage::Downloaded, false, QStringLiteral("m"), QString(), 1000, 0,
        1700000000, 0, QString(), QString(), 0);
    inbox.saveEnabled = false;
    inbox.bodyText = QStringLiteral("stored");
    inbox.setBodyData(bytes, false, false);
    QCOMPARE(inbox.bodyText, QStringLiteral("stored")); // not rendered again
    QVERIFY(!inbox.mentionsMe);

    // Unparsable bytes change nothing.
    inbox.setBodyData(QByteArray("\xff\xff\xff", 3), false, false);
    // Each 0xff byte has the varint continuation bit set, so the input ends in the middle of the
    // first tag and cannot be parsed.
    QCOMPARE(inbox.bodyText, QStringLiteral("stored"));
}

void tst_TovraMessageBody::fileBodies()
{
    MessageBody body;
    auto *meta = body.mutable_file()->mutable_filemetadata();
    // The name contains U+202E, which reverses the display of what follows, so that "fdp.exe"
    // would look like "exe.pdf". The literal is split because the f after the escape would
    // otherwise be read as another hex digit.
    meta->set_name(QString::fromUtf8("report\xE2\x80\xAE"
                                     "fdp.exe")
                       .toStdString());
    meta->set_guid("guid-1");
    meta->set_key("k");
    meta->set_comment("see this");
    QByteArray bytes;
    QVERIFY(TovraWire::toByteArray(body, &bytes));
    TovraInbox inbox(TovraMessage::Downloaded, false, QStringLiteral("f"), QString(), 6000, 0,
        1700000000, 0, QString(), QString(), 0);
    inbox.saveEnabled = false;
    inbox.bodyText = QStringLiteral("old");
    inbox.setBodyData(bytes, false, false);
    // Unlike a text body, a file body replaces the stored text, here with an empty one.
    QCOMPARE(inbox.bodyText, QString());
    QCOMPARE(inbox.msgFileName, QStringLiteral("reportfdp.exe"));
    QCOMPARE(inbox.files.size(), 1);
    // One entry results because both guid and key are set. fileInfoConversion() checks the case
    // without a key.
    QCOMPARE(inbox.files.first().metadata.cloudEntries.size(), 1);
    QCOMPARE(inbox.files.first().metadata.comment, QStringLiteral("see this"));
}

// The conversation types are 0 for one-to-one, 1 for a room and 2 for a group. "valid" depends on
// the file list alone, while "built" also depends on whether the conversation can take the
// message.
void tst_TovraMessageBody::fileMessageBuild_data()
{
    QTest::addColumn<int>("convoType");
    QTest::addColumn<bool>("withMember");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("built");
    QTest::newRow("no files") << 2 << false << QStringList() << false << false;
    // A single empty name makes the whole message invalid, even though the first file has one.
    QTest::newRow("unnamed file") << 2 << false << QStringList { "a", "" } << false << false;
    QTest::newRow("room without members") << 1 << false << QStringList { "a" } << true << true;
    // The files are fine, but there is no member to name as target user, so serialize() must give
    // nothing.
    QTest::newRow("one-to-one without member")
        << 0 << false << QStringList { "a" } << true << false;
    QTest::newRow("one-to-one") << 0 << true << QStringList { "a" } << true << true;
    QTest::newRow("two files") << 2 << false << QStringList { "first", "second" } << true << true;
}

void tst_TovraMessageBody::fileMessageBuild()
{
    QFETCH(int, convoType);
    QFETCH(bool, withMember);
    QFETCH(QStringList, names);
    QFETCH(bool, valid);
    QFETCH(bool, built);
    QList<TovraUser *> members;
    if (withMember)
        members.append(user(QStringLiteral("dan")));
    // A one-to-one id is computed from its members. Without a member there is nothing to compute
    // it from, so a fixed string stands in. Rooms and groups get "Sfile" and "Gfile".
    const QString id = convoType == 0
        ? (withMember ? TovraConvo::computeVGroupID(members, 0) : QStringLiteral("x1"))
        : QStringLiteral("%1file").arg(convoType == 1 ? 'S' : 'G');
    auto *convo = new TovraConvo(id, QStringLiteral("Files"), members, 3600, convoType, true, 0);
    QList<FileInfo> files;
    for (const QString &name : qAsConst(names)) {
        FileInfo info;
        info.name = name;
        info.metadata.comment = name + QStringLiteral(" comment");
        files.append(info);
    }
    TovraSecureFileTransferMessage message(files);
    QCOMPARE(message.isValid(), valid);
    // The comment is taken from the first file, also when the list is invalid because of a later
    // one.
    QCOMPARE(message.comment(),
        names.isEmpty() ? QString() : names.first() + QStringLiteral(" comment"));
    // Called for invalid messages as well: failure is reported as an empty byte array.
    const QByteArray bytes = message.serialize(convo);
    QCOMPARE(!bytes.isEmpty(), built);
    if (!built)
        return;
    MessageBody body;
    QVERIFY(TovraWire::fromByteArray(bytes, &body));
    QVERIFY(body.has_file());
    // With two files, the body's metadata carries the name of the first.
    QCOMPARE(QString::fromStdString(body.file().filemetadata().name()), names.first());
    QCOMPARE(body.targetusers_size(), convoType == 0 ? 1 : 0);
    QCOMPARE(
        QString::fromStdString(body.senderusername()), TovraUser::getSelfUser()->getUserName());
}

void tst_TovraMessageBody::fileInfoConversion()
{
    FileInfo info;
    info.name = QString::fromUtf8("a\xE2\x80\xAE"
                                  "b");
    // Both kinds of measures are set on purpose, to see which one toProto() writes.
    info.metadata.hasImageMeta = true;
    info.metadata.hasAudioMeta = true;
    info.metadata.width = 640;
    info.metadata.height = 480;
    info.metadata.duration = 9;
    info.metadata.isScreenshot = true;
    info.metadata.cloudEntries.append({ QStringLiteral("g"), QByteArray("key"), 0 });
    MessageBody_File file;
    FileInfoConverter::toProto(info, &file);
    QCOMPARE(QString::fromStdString(file.filemetadata().name()), QStringLiteral("ab"));
    QVERIFY(!file.filemetadata().has_comment()); // an empty comment is not written
    // The hash field is written although this test never sets a hash.
    QVERIFY(file.filemetadata().has_filehash());
    QVERIFY(file.has_imagemetadata());
    QVERIFY(!file.has_audiometadata()); // image measures win
    // The screenshot flag was set above, yet it does not reach the image metadata.
    QVERIFY(!file.imagemetadata().has_screenshotmeta());

    const FileInfo back = FileInfoConverter::fromProto(file);
    QCOMPARE(back.name, QStringLiteral("ab"));
    QCOMPARE(back.metadata.width, 640);
    QCOMPARE(back.metadata.cloudEntries.size(), 1);
    // Entries read from a message are marked as coming from the wire.
    QCOMPARE(back.metadata.cloudEntries.first().fromWire, 1);
    QCOMPARE(back.selectedVariant, -1);
    // A guid without a key gives no cloud entry.
    file.mutable_filemetadata()->clear_key();
    QVERIFY(FileInfoConverter::fromProto(file).metadata.cloudEntries.isEmpty());
}

void tst_TovraMessageBody::serializeFailureLogsSizesOnly()
{
    // Serialising fails only past 2 GiB, so the diagnostic line is checked directly.
    MessageBody body;
    body.set_senderusername("secret-sender");
    body.add_targetusers("secret-target");
    // This text is 23 bytes long, the number expected in the line below. Every string put into the
    // body contains "secret", so one search for that word covers them all.
    body.mutable_text()->set_text("the secret message text");
    MessageBody_Text_MentionMsg *mention = body.mutable_text()->add_mentionlist();
    mention->set_userid("secret-mentioned");
    const QString line = TovraCore::TovraMessageText::serializeFailureText("TEXT MESSAGE", body);
    QVERIFY(line.startsWith(QStringLiteral("TEXT MESSAGE: Error - Failed to Serialize Message:")));
    QVERIFY2(!line.contains(QStringLiteral("secret")), qPrintable(line));
    QVERIFY(line.contains(QStringLiteral("text 23 bytes")));
    QVERIFY(line.contains(QStringLiteral("1 mentions")));
    QVERIFY(line.contains(QStringLiteral("1 target users")));
}

void tst_TovraMessageBody::fileSerializeFailureLogsSizesOnly()
{
    // A file message's body carries the file's name, comment and storage key and address: the
    // line says which kind of body it was and how big its parts were, nothing more.
    MessageBody body;
    body.set_senderusername("secret-sender");
    body.add_targetusers("secret-target");
    MessageBody_File_Metadata *meta = body.mutable_file()->mutable_filemetadata();
    // The sizes checked below follow from these values: 15 bytes for the name, 14 for the comment
    // and 16 for the key. New string fields should contain "secret" too, or the search will not
    // notice them leaking.
    meta->set_name("secret-name.pdf");
    meta->set_comment("secret comment");
    meta->set_guid("secret-guid-0000");
    meta->set_key(std::string("secret-key-bytes"));
    meta->set_filehash("secret-hash");
    meta->set_mimetype("application/secret");
    meta->set_size(4096);
    const QString line = TovraCore::TovraMessageText::serializeFailureText("FILE MESSAGE", body);
    QVERIFY(line.startsWith(QStringLiteral("FILE MESSAGE: Error - Failed to Serialize Message:")));
    QVERIFY2(!line.contains(QStringLiteral("secret")), qPrintable(line));
    // The number is protobuf's case value for the content that is set, so the line tells a file
    // body from a text body without quoting either.
    QVERIFY2(
        line.contains(QStringLiteral("content %1").arg(int(MessageBody::kFile))), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("file name 15 bytes, comment 14 bytes, key 16 bytes")),
        qPrintable(line));
    QVERIFY(line.contains(QStringLiteral("1 target users")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_TovraMessageBody)
#include "tst_TovraMessageBody.moc"
