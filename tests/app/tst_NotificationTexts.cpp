/*
 * Checks the wording of notices: the summary of unread messages, the line for a single message and
 * the body as sent to the notification server. The functions are called directly with plain
 * values, so the tables need no set-up and their rows do not depend on each other. An empty
 * expected text marks the cases in which there is nothing to announce.
 */
#include "app/NotificationTexts.h"

#include <QTest>

using namespace NotificationTexts;

class tst_NotificationTexts : public QObject
{
    Q_OBJECT
private slots:
    void unread_data();
    void unread();
    void messageNotice_data();
    void messageNotice();
    void body_data();
    void body();
};

void tst_NotificationTexts::unread_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("text");
    QTest::newRow("five") << 5 << false << "You have 5 new messages";
    QTest::newRow("one") << 1 << false << "You have 1 new message";
    // An active window does not suppress the text while the count is above zero.
    QTest::newRow("one while active") << 1 << true << "You have 1 new message";
    // With a count of zero the window decides: inactive gives a sentence without a number, active
    // gives nothing.
    QTest::newRow("none, window inactive") << 0 << false << "You have a new message";
    QTest::newRow("none, window active") << 0 << true << "";
}

void tst_NotificationTexts::unread()
{
    QFETCH(int, total);
    QFETCH(bool, active);
    QFETCH(QString, text);
    QCOMPARE(unreadSummary(total, active), text);
}

void tst_NotificationTexts::messageNotice_data()
{
    // As the row names show, 0 is a one-to-one conversation, 1 a room and 2 a group; among the
    // message types 1000 is text and 6000 a file.
    QTest::addColumn<int>("convoType");
    QTest::addColumn<int>("messageType");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("mentionsMe");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("screenshot");
    QTest::addColumn<QString>("text");

    QTest::newRow("room text") << 1 << 1000 << "Ann" << false << false << "hi" << false
                               << "Ann sent a message in Ops";
    QTest::newRow("room flagged mention")
        << 1 << 1000 << "Ann" << false << true << "hi" << false << "Ann mentioned you in Ops";
    QTest::newRow("group file") << 2 << 6000 << "Ann" << false << false << "" << false
                                << "Ann sent a file in Ops";
    // The screenshot flag changes the wording of a file message; the type stays 6000.
    QTest::newRow("group screenshot")
        << 2 << 6000 << "Ann" << false << false << "" << true << "Ann took a screenshot in Ops";
    // Muting silences ordinary text; the next rows show that a mention still gets through.
    QTest::newRow("muted room, plain text")
        << 1 << 1000 << "Ann" << true << false << "hi all" << false << "";
    QTest::newRow("muted room, flagged mention")
        << 1 << 1000 << "Ann" << true << true << "x" << false << "Ann mentioned you in Ops";
    // The mention flag is off here, so the notice comes from finding "@bob" in the body, whatever
    // its case.
    QTest::newRow("muted room, name in any case")
        << 1 << 1000 << "Ann" << true << false << "ping @BOB please" << false
        << "Ann mentioned you in Ops";
    // The keyword for everyone needs no rule of its own here: "@all" is one of the mentionNames
    // given below.
    QTest::newRow("muted room, everyone keyword")
        << 1 << 1000 << "Ann" << true << false << "@All hands" << false
        << "Ann mentioned you in Ops";
    // The exception for mentions covers text only; a file in a muted room stays silent even with
    // the flag set.
    QTest::newRow("muted room, file") << 1 << 6000 << "Ann" << true << true << "" << false << "";
    QTest::newRow("one-to-one text")
        << 0 << 1000 << "Ann" << false << false << "hi" << false << "You have a message from Ann";
    QTest::newRow("one-to-one file")
        << 0 << 6000 << "Ann" << false << false << "" << false << "You have a file from Ann";
    // The conversation name is "Ops" in this row too, so its absence from the text is due to the
    // conversation type.
    QTest::newRow("one-to-one screenshot, no \" in \"")
        << 0 << 6000 << "Ann" << false << false << "" << true << "Ann took a screenshot";
    QTest::newRow("one-to-one other type")
        << 0 << 2000 << "Ann" << false << false << "" << false << "";
    // A missing sender outweighs the mention flag, which would otherwise produce a notice.
    QTest::newRow("no sender") << 1 << 1000 << "" << false << true << "hi" << false << "";
}

void tst_NotificationTexts::messageNotice()
{
    MessageFacts facts;
    QFETCH(int, convoType);
    QFETCH(int, messageType);
    QFETCH(QString, sender);
    QFETCH(bool, muted);
    QFETCH(bool, mentionsMe);
    QFETCH(QString, body);
    QFETCH(bool, screenshot);
    QFETCH(QString, text);
    facts.convoType = convoType;
    facts.messageType = messageType;
    facts.sender = sender;
    facts.convoName = QStringLiteral("Ops");
    facts.muted = muted;
    facts.mentionsMe = mentionsMe;
    facts.body = body;
    facts.mentionNames = QStringList(
        { QStringLiteral("@bob"), QStringLiteral("@bobsmith"), QStringLiteral("@all") });
    facts.screenshot = screenshot;
    // The qualification is needed: inside this class the plain name finds the test slot
    // messageNotice, which hides the function under test.
    QCOMPARE(NotificationTexts::messageNotice(facts), text);
}

void tst_NotificationTexts::body_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    // Each character is escaped once. If the ampersand were replaced after the angle brackets,
    // "&lt;" would turn into "&amp;lt;".
    QTest::newRow("markup server, link") << "<a href=\"https://x\">win</a> & co" << true
                                         << "&lt;a href=&quot;https://x&quot;&gt;win&lt;/a&gt; "
                                            "&amp; co";
    QTest::newRow("markup server, bold") << "Ann <b>x</b>" << true << "Ann &lt;b&gt;x&lt;/b&gt;";
    // A server without markup would show the entities literally, so the text must pass unchanged.
    QTest::newRow("plain server keeps the text") << "a < b & c" << false << "a < b & c";
}

void tst_NotificationTexts::body()
{
    QFETCH(QString, text);
    QFETCH(bool, markup);
    QFETCH(QString, body);
    QCOMPARE(notificationBody(text, markup), body);
}

QTEST_GUILESS_MAIN(tst_NotificationTexts)
#include "tst_NotificationTexts.moc"
