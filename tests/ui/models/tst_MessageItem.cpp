// The display record of one message row, on an encrypted store with the real data model and a
// clock the test sets: texts, display types, delivery, lifetime labels, day headers, errors, file
// previews, call fields and the roles a refresh reports.

#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraError.h"
#include "proto/MessageBody.pb.h"
#include "ui/models/MessageItem.h"
#include "ui/models/MessageModel.h"

#include <QtTest>

#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraUser;

namespace {

// 2023-11-14 22:13:20 UTC; local dates are computed the same way the item does.
constexpr qint64 kNow = 1700000000;

// Both functions capture the same fixed second by value, so the time and the calendar day agree
// and stand still for the life of the item. The day is taken in local time, and a test that needs
// time to pass builds its own MessageClock around a variable instead.
MessageClock clockAt(qint64 now)
{
    return MessageClock(
        [now] { return now; }, [now] { return QDateTime::fromSecsSinceEpoch(now).date(); });
}

// Noon local time keeps the value half a day away from midnight on both sides, so turning it back
// into a local date gives the same y, m and d again.
qint64 secondsAt(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch();
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so a row starts with a newly opened
// database, a new conversation and no records. The items are locals of the test functions and are
// gone before cleanup() deletes the records they point to.
class tst_MessageItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void displayTypes_data();
    void displayTypes();
    void delivery_data();
    void delivery();
    void lifetimeLabels_data();
    void lifetimeLabels();
    void lifetimeLabelChangesOnlyWithItsValue();
    void dayHeaders_data();
    void dayHeaders();
    void timeChangeInWholeSeconds_data();
    void timeChangeInWholeSeconds();
    void senderTexts();
    void errorTexts();
    void previewScaling_data();
    void previewScaling();
    void refreshReportsChangedRoles_data();
    void refreshReportsChangedRoles();
    void callFields_data();
    void callFields();
    void joinable_data();
    void joinable();

private:
    // The defaults make a plain text message. Type and class are separate arguments so that a row
    // can pair them freely, which the rows with class 5 depend on.
    TovraInbox *inbox(const QString &body, qint32 type = 1000, qint32 cls = 0);
    TovraOutbox *outbox(const QString &body, qint32 state);

    ModelTest::Fixture m_fixture;
    TovraConvo *m_convo = nullptr;
    // Records made by inbox() and outbox() belong to the test, not to the items or the
    // conversation; cleanup() deletes them.
    QList<TovraMessage *> m_owned;
    // Counts on through the whole run and is not reset in init(), so ids stay distinct between
    // rows too.
    int m_next = 0;
};

// A failure here makes QtTest skip the test functions, so none of them runs without the fixture.
void tst_MessageItem::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_MessageItem::cleanupTestCase()
{
    m_fixture.tearDown();
}

// The order matters: the database must be open before the self user is fetched and the
// conversation is created in it. A conversation left with the id -1 fails the row here, before a
// test could build messages on it.
void tst_MessageItem::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_convo
        = new TovraConvo(QStringLiteral("Gitems"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    QVERIFY(m_convo->id != -1);
}

// The records go first, while the database is still open, and the list is emptied so that the next
// row does not delete them a second time.
void tst_MessageItem::cleanup()
{
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

// Builds a received, unread record in the test's conversation. Tests change its fields afterwards
// and then build the item, because the item takes its values from the record when it is
// constructed or updated.
TovraInbox *tst_MessageItem::inbox(const QString &body, qint32 type, qint32 cls)
{
    // The record is stamped kNow with 250000 microseconds, which is the 250 ms that
    // timeChangeInWholeSeconds() expects to find in the item. The two hash texts match no user
    // that the tests create.
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, QStringLiteral("in-%1").arg(++m_next),
        m_convo->vGroupID, type, 0, qint32(kNow), 250000, QStringLiteral("app-hash"),
        QStringLiteral("nobody-hash"), 0);
    m->convo = m_convo;
    // Set by hand rather than derived from the type, so a class that contradicts the type reaches
    // the item unchanged.
    m->msgClass = cls;
    m->bodyText = body;
    m_owned.append(m);
    return m;
}

// Builds an own message in the given send state. This constructor takes no group id, so the
// conversation's id is copied in afterwards, and the class is fixed to text.
TovraOutbox *tst_MessageItem::outbox(const QString &body, qint32 state)
{
    auto *m = new TovraOutbox(state, qint32(kNow), 2000, 1000, QByteArray("key"),
        QStringLiteral("tmp-%1").arg(++m_next), 3600, 0, QStringLiteral("self-hash"),
        QStringLiteral("self-app"), 0);
    m->convo = m_convo;
    m->vGroupID = m_convo->vGroupID;
    m->msgClass = TovraMessage::ClassText;
    m->bodyText = body;
    m_owned.append(m);
    return m;
}

// The column "text" is what the row shows, with markup, and "plainText" is the same content with
// its entities decoded. The rows fix the order of the steps between the two as well as their
// results.
void tst_MessageItem::texts_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("cls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<bool>("canCopy");

    // Trailing white space has to go before line feeds become breaks: the other way round, the two
    // line feeds would end up as two <br/> after "two words".
    QTest::newRow("trailing space and line feeds") << "two words  \n\n"
                                                   << 0 << "two words"
                                                   << "two words" << true;
    // The break markup belongs to the shown text alone; the plain text keeps the real line feed.
    QTest::newRow("line feed inside") << "a\nb" << 0 << "a<br/>b"
                                      << "a\nb" << true;
    // The body arrives with its entities already in place. The shown text leaves them alone, and
    // decoding happens just for the plain text.
    QTest::newRow("entities") << "&lt;b&gt;" << 0 << "&lt;b&gt;"
                              << "<b>" << true;
    // Guards against decoding twice. "&amp;lt;" must end as "&lt;"; if &amp; were replaced before
    // &lt;, the result of the first step would be decoded again and end as "<".
    QTest::newRow("all entities in order") << "&quot;&apos;&amp;lt;" << 0 << "&quot;&apos;&amp;lt;"
                                           << "\"'&lt;" << true;
    // Nothing is left after trimming, and a message without text cannot be copied.
    QTest::newRow("white space only") << " \n\t " << 0 << ""
                                      << "" << false;
    QTest::newRow("empty") << "" << 0 << ""
                           << "" << false;
    // Class 1 skips the conversion to <br/>, so the shown and the plain text are equal here.
    QTest::newRow("key verification keeps line feeds") << "x\ny" << 1 << "x\ny"
                                                       << "x\ny" << true;
    // Class 5 comes with type 1000, which the item looks up as text, so the line feed is converted
    // as in a text message.
    QTest::newRow("unsupported class shows as text") << "p\nq" << 5 << "p<br/>q"
                                                     << "p\nq" << true;
}

// The item is built straight from the record, and the three derived values are compared with the
// row.
void tst_MessageItem::texts()
{
    QFETCH(QString, body);
    QFETCH(int, cls);
    // Class 1 gets its own type 3000. The other rows use 1000, which is also what lets class 5
    // resolve to text.
    const qint32 type = cls == 1 ? 3000 : 1000;
    MessageItem item(inbox(body, type, cls), clockAt(kNow));
    QTEST(item.text, "text");
    QTEST(item.plainText, "plainText");
    QTEST(item.canCopyMsg, "canCopy");
    // The file name role hands out the shown text even when the message is no file. This is why a
    // text change also reports that role in refreshReportsChangedRoles().
    QCOMPARE(item.roleValue(MessageModel::FileFileNameRole), QVariant(item.text));
}

// The message class selects the display type, and class 2 needs the type as well: 4001 gives 0,
// while 4005 gives 1. With class 5 the type alone decides.
void tst_MessageItem::displayTypes_data()
{
    QTest::addColumn<int>("cls");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("msgType");
    QTest::newRow("text") << 0 << 1000 << 2;
    QTest::newRow("key verification") << 1 << 3000 << 4;
    QTest::newRow("room created") << 2 << 4001 << 0;
    QTest::newRow("other room control") << 2 << 4005 << 1;
    QTest::newRow("file") << 3 << 6000 << 3;
    QTest::newRow("call") << 4 << 7000 << 5;
    QTest::newRow("looked up: text") << 5 << 1000 << 2;
    QTest::newRow("looked up: room created") << 5 << 4001 << 0;
    QTest::newRow("looked up: room control") << 5 << 4012 << 1;
    QTest::newRow("looked up: file") << 5 << 6000 << 3;
    QTest::newRow("looked up: key verification") << 5 << 3000 << 4;
    // The lookup is not a plain range check: 4012 is recognised as room control above, but 4010 is
    // not and falls back to the text display type 2, just like the unknown 9999.
    QTest::newRow("still unsupported") << 5 << 4010 << 2;
    QTest::newRow("unknown type") << 5 << 9999 << 2;
}

void tst_MessageItem::displayTypes()
{
    QFETCH(int, cls);
    QFETCH(int, type);
    MessageItem item(inbox(QStringLiteral("body"), type, cls), clockAt(kNow));
    QTEST(item.msgType, "msgType");
    QTEST(item.roleValue(MessageModel::MsgTypeRole).toInt(), "msgType");
}

// The rows pair a direction and a state number with three flags. No row has more than one flag
// set, and a received message has none, whatever its state.
void tst_MessageItem::delivery_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("sending");
    QTest::addColumn<bool>("canResend");
    QTest::addColumn<bool>("sent");
    QTest::newRow("received, downloaded") << true << 1 << false << false << false;
    // The same state 3 gives canResend for an own message two rows further down. The direction is
    // tested before the state.
    QTest::newRow("received, send error state ignored") << true << 3 << false << false << false;
    QTest::newRow("unsent") << false << 2 << true << false << false;
    QTest::newRow("send error") << false << 3 << false << true << false;
    // For an own message, Downloaded and Converted count as sent, just like Sent itself.
    QTest::newRow("downloaded") << false << 1 << false << false << true;
    QTest::newRow("sent") << false << 4 << false << false << true;
    QTest::newRow("converted") << false << 5 << false << false << true;
    // State 0 is neither waiting, failed nor sent, so all three flags stay off.
    QTest::newRow("not downloaded") << false << 0 << false << false << false;
}

// Besides the flags, this checks the two texts that depend on them: the time of day and the
// remaining lifetime.
void tst_MessageItem::delivery()
{
    QFETCH(bool, received);
    QFETCH(int, state);
    QFETCH(bool, sending);
    QFETCH(bool, canResend);
    TovraMessage *m = received ? static_cast<TovraMessage *>(inbox(QStringLiteral("hi")))
                               : outbox(QStringLiteral("hi"), state);
    // inbox() creates its records as Downloaded, so the row's state has to be written over it
    // before the item is built.
    m->state = state;
    // 600 seconds left give the label "10m", which the last check expects wherever the message is
    // not being sent.
    m->destructTime = qint32(kNow + 600);
    MessageItem item(m, clockAt(kNow));
    QCOMPARE(item.msgInbox, received);
    QCOMPARE(item.sending, sending);
    QCOMPARE(item.canResendMsg, canResend);
    QTEST(item.sentMsg, "sent");
    // Formatted from the item's own time, so the expected text follows the local time zone of the
    // machine.
    const QString timeOfDay = item.time.toString(QStringLiteral("h:mm AP"));
    // The time is hidden both while sending and after a failure.
    QCOMPARE(item.roleValue(MessageModel::TimeStampRole).toString(),
        sending || canResend ? QString() : timeOfDay);
    // Just the sending state replaces the lifetime: a failed message has no time of day but still
    // shows "10m".
    QCOMPARE(item.roleValue(MessageModel::RemainingTtlRole).toString(),
        sending ? QStringLiteral("SENDING...") : QStringLiteral("10m"));
}

// Each label comes with a unit code and a number, rounded down. Code 8 is seconds, 7 a single
// minute, 6 two to nine minutes, 5 ten minutes or more, 4 hours, 3 days, 2 months, 1 a year or
// more, and 0 with the number -1 means no label. The rows sit on both sides of each limit.
void tst_MessageItem::lifetimeLabels_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<int>("cls");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("value");

    const qint64 day = 86400;
    QTest::newRow("59 s") << kNow << qint64(59) << 0 << "<font color='red'>59s</font>" << 8 << 59;
    QTest::newRow("1 s") << kNow << qint64(1) << 0 << "<font color='red'>1s</font>" << 8 << 1;
    QTest::newRow("60 s") << kNow << qint64(60) << 0 << "<font color='red'>1m</font>" << 7 << 1;
    // 119 / 60 is rounded down to 1, so the red minute lasts until the value reaches 120.
    QTest::newRow("119 s") << kNow << qint64(119) << 0 << "<font color='red'>1m</font>" << 7 << 1;
    QTest::newRow("120 s") << kNow << qint64(120) << 0 << "<font color='orange'>2m</font>" << 6
                           << 2;
    QTest::newRow("599 s") << kNow << qint64(599) << 0 << "<font color='orange'>9m</font>" << 6
                           << 9;
    // From ten minutes on the label has no colour, which is why minutes are spread over three unit
    // codes.
    QTest::newRow("600 s") << kNow << qint64(600) << 0 << "10m" << 5 << 10;
    QTest::newRow("3599 s") << kNow << qint64(3599) << 0 << "59m" << 5 << 59;
    QTest::newRow("3600 s") << kNow << qint64(3600) << 0 << "1h" << 4 << 1;
    QTest::newRow("86399 s") << kNow << qint64(86399) << 0 << "23h" << 4 << 23;
    QTest::newRow("1 day") << kNow << day << 0 << "1D" << 3 << 1;
    QTest::newRow("31 days") << kNow << 31 * day << 0 << "31D" << 3 << 31;
    // Days are counted up to 31; the month labels start with 32 days, which still round down to
    // one month.
    QTest::newRow("32 days") << kNow << 32 * day << 0 << "1M" << 2 << 1;
    // From 2023-11-14 the next 365 days contain 29 February 2024, so a year is 366 days long here
    // and 365 of them are still 11 months. The row with 367 days is past that limit.
    QTest::newRow("365 days") << kNow << 365 * day << 0 << "11M" << 2 << 11;
    QTest::newRow("367 days") << kNow << 367 * day << 0 << "1Y+" << 1 << 1;
    // In the rows with 366 days the length of the year decides: where the span contains a 29
    // February the label stays "11M", otherwise 366 days are more than a year.
    QTest::newRow("366 days, today in a leap January")
        << secondsAt(2024, 1, 15) << 366 * day << 0 << "11M" << 2 << 11;
    QTest::newRow("366 days, today in a leap February")
        << secondsAt(2024, 2, 29) << 366 * day << 0 << "11M" << 2 << 11;
    // Starting on 1 March 2024 the leap day is already over, so this span counts as a year of 365
    // days and 366 exceed it.
    QTest::newRow("366 days, today in a leap March")
        << secondsAt(2024, 3, 1) << 366 * day << 0 << "1Y+" << 1 << 1;
    // 2023-03-01 plus 366 days ends on 2024-03-01, just past the leap day, so the year counts 366
    // days and is not exceeded.
    QTest::newRow("366 days, ending in a leap March")
        << secondsAt(2023, 3, 1) << 366 * day << 0 << "11M" << 2 << 11;
    // 2023-02-20 plus 366 days ends on 2024-02-21, before the leap day, so the limit is 365 days
    // although the end lies in a leap year.
    QTest::newRow("366 days, ending in a leap February")
        << secondsAt(2023, 2, 20) << 366 * day << 0 << "1Y+" << 1 << 1;
    QTest::newRow("366 days, no leap year near")
        << secondsAt(2021, 6, 1) << 366 * day << 0 << "1Y+" << 1 << 1;
    QTest::newRow("file message") << kNow << qint64(600) << 3 << "10m" << 5 << 10;
    QTest::newRow("call message") << kNow << qint64(600) << 4 << "10m" << 5 << 10;
    // Classes 1 and 2 get no label even with a valid end time, so the class is part of the
    // condition.
    QTest::newRow("key verification never") << kNow << qint64(600) << 1 << "" << 0 << -1;
    QTest::newRow("room control never") << kNow << qint64(600) << 2 << "" << 0 << -1;
    QTest::newRow("expired") << kNow << qint64(0) << 0 << "" << 0 << -1;
    // The remaining time of -kNow makes the end time 0, which stands for a message without a
    // lifetime.
    QTest::newRow("no lifetime") << kNow << -kNow << 0 << "" << 0 << -1;
    // Without a clock the remaining time counts from -1: a real end time is then far away.
    QTest::newRow("no clock") << qint64(-1) << kNow << 0 << "1Y+" << 1 << 1;
}

// The row gives the time left, and the record needs an end time, so the two are added up on the
// row's own clock.
void tst_MessageItem::lifetimeLabels()
{
    QFETCH(qint64, now);
    QFETCH(qint64, remaining);
    QFETCH(int, cls);
    // Indexed by the class, 0 to 4. A data row with class 5 would read past the end of this table.
    static const int types[] = { 1000, 3000, 4005, 6000, 7000 };
    TovraInbox *m = inbox(QStringLiteral("hi"), types[cls], cls);
    // Even the longest row stays within 32 bits: kNow plus 367 days is about 1.73 thousand
    // million, and the limit is about 2.14.
    m->destructTime = qint32(now + remaining);
    MessageItem item(m, clockAt(now));
    QTEST(item.remainingTtlLabel, "label");
    QTEST(item.ttlUnit, "unit");
    QTEST(item.ttlValue, "value");
}

// needsUpdatingRemainingTTL() recomputes the label and returns whether it changed, so a true
// result means that the item already holds the new label.
void tst_MessageItem::lifetimeLabelChangesOnlyWithItsValue()
{
    qint64 now = kNow;
    // The clock reads "now" by reference, so assigning to the variable moves the item's time. The
    // variable is declared first and so outlives the item.
    MessageClock clock([&now] { return now; }, [] { return QDate(2023, 11, 14); });
    TovraInbox *m = inbox(QStringLiteral("hi"));
    // 700 / 60 rounds down to 11. After 30 seconds 670 are left, still 11; after 70 seconds 630
    // are left, which gives 10.
    m->destructTime = qint32(kNow + 700);
    MessageItem item(m, clock);
    QCOMPARE(item.remainingTtlLabel, QStringLiteral("11m"));
    now += 30;
    QVERIFY(!item.needsUpdatingRemainingTTL());
    now += 40;
    QVERIFY(item.needsUpdatingRemainingTTL());
    QCOMPARE(item.remainingTtlLabel, QStringLiteral("10m"));
    // Exactly at the end time no seconds are left, so the label disappears. That counts as one
    // change, and the call after it reports none.
    now = kNow + 700;
    QVERIFY(item.needsUpdatingRemainingTTL());
    QVERIFY(item.remainingTtlLabel.isEmpty());
    QCOMPARE(item.ttlUnit, 0);
    QCOMPARE(item.ttlValue, -1);
    QVERIFY(!item.needsUpdatingRemainingTTL());
}

// The calendar day of the message is compared with today's, not the hours between them. The
// messages are stamped at local noon so that their day is the same in whatever time zone the test
// runs.
void tst_MessageItem::dayHeaders_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("header");
    const qint64 noon = secondsAt(2024, 3, 1);
    QTest::newRow("today") << noon << QDate(2024, 3, 1) << "Today";
    QTest::newRow("yesterday across a leap day") << noon << QDate(2024, 3, 2) << "Yesterday";
    // Older days show the full date. The expected text comes from the same Qt call, so the row
    // does not spell out a month name.
    QTest::newRow("two days ago") << noon << QDate(2024, 3, 3)
                                  << QDate(2024, 3, 1).toString(QStringLiteral("MMMM d, yyyy"));
    // Day and month are equal here and the year differs, so a comparison that dropped the year
    // would wrongly say "Today".
    QTest::newRow("same day a year later")
        << noon << QDate(2025, 3, 1) << QDate(2024, 3, 1).toString(QStringLiteral("MMMM d, yyyy"));
    QTest::newRow("new year's eve") << secondsAt(2023, 12, 31) << QDate(2024, 1, 1) << "Yesterday";
}

// The header is checked once as built and once after the day has been moved.
void tst_MessageItem::dayHeaders()
{
    QFETCH(qint64, sent);
    QFETCH(QDate, today);
    TovraInbox *m = inbox(QStringLiteral("hi"));
    m->timestamp = qint32(sent);
    QDate current = today;
    // The seconds stay fixed at kNow while the day comes from "current" by reference, so it is the
    // date function alone that drives the header.
    MessageItem item(m, MessageClock([] { return kNow; }, [&current] { return current; }));
    QTEST(item.headerDate, "header");
    // The header follows the calendar when recomputed.
    current = QDateTime::fromSecsSinceEpoch(sent).date();
    item.updateHeaderDate();
    QCOMPARE(item.headerDate, QStringLiteral("Today"));
}

// "seconds" is added to the record's time, while "usec" replaces its microseconds.
void tst_MessageItem::timeChangeInWholeSeconds_data()
{
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<qint32>("usec");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same time") << qint32(0) << qint32(250000) << false;
    QTest::newRow("500 ms later in the same second") << qint32(0) << qint32(750000) << false;
    QTest::newRow("next second") << qint32(1) << qint32(250000) << true;
    // A step back counts as well: the test is for a different second, not for a later one.
    QTest::newRow("earlier second") << qint32(-5) << qint32(0) << true;
}

// update() reports a change of the whole second, but the item's time takes over the milliseconds
// either way.
void tst_MessageItem::timeChangeInWholeSeconds()
{
    QFETCH(qint32, seconds);
    QFETCH(qint32, usec);
    TovraInbox *m = inbox(QStringLiteral("hi"));
    MessageItem item(m, clockAt(kNow));
    QCOMPARE(item.time.toMSecsSinceEpoch(), kNow * 1000 + 250);
    m->timestamp += seconds;
    m->usec = usec;
    QTEST(item.update(m), "changed");
    // In the row with 750000 microseconds update() has returned false, and yet the time must now
    // end in 750 ms.
    QCOMPARE(item.time.toMSecsSinceEpoch(), (kNow + seconds) * 1000 + usec / 1000);
    // Without a record there is nothing to compare, so the call reports no change.
    QVERIFY(!item.update(nullptr));
}

// The record carries just a hash. The item finds the user by it and takes the name and the id from
// there, so the user has to exist before the item is built.
void tst_MessageItem::senderTexts()
{
    int status = 0;
    TovraUser *dan = TovraUser::createUserWithUsername(QStringLiteral("daniel"), &status);
    QVERIFY(dan);
    TovraInbox *known = inbox(QStringLiteral("hi"));
    known->senderUserID = dan->userIdHash();
    MessageItem item(known, clockAt(kNow));
    QCOMPARE(item.senderUserName, QStringLiteral("daniel"));
    QCOMPARE(item.senderUserIdHash, dan->userIdHash());
    QCOMPARE(item.senderUserId, dan->userId());
    QVERIFY(!item.senderUserId.isEmpty());

    // With a sender that matches no user all three texts are empty, the hash included, so a view
    // cannot tell two unknown senders apart by them.
    MessageItem unknown(inbox(QStringLiteral("hi")), clockAt(kNow));
    QVERIFY(unknown.senderUserName.isEmpty());
    QVERIFY(unknown.senderUserIdHash.isEmpty());
    QVERIFY(unknown.senderUserId.isEmpty());
}

// Covers how error records become one text, when they are read, and when the button for them is
// offered.
void tst_MessageItem::errorTexts()
{
    TovraOutbox *m = outbox(QStringLiteral("failed"), TovraMessage::SendError);
    // The message is stored first, so the errors below are recorded against a stored message.
    QVERIFY(m->Save());
    // The third text repeats the first. The expected result holds two lines, in the order of first
    // appearance and each ended by a line feed, so repeated texts are merged.
    const QStringList texts { QStringLiteral("no route"), QStringLiteral("too large"),
        QStringLiteral("no route") };
    for (const QString &text : texts) {
        TovraCore::TovraError error;
        error.set(7, text, m, nullptr, QString());
    }
    // Built after the errors are recorded, because the item reads them when it is built.
    MessageItem item(m, clockAt(kNow));
    QVERIFY(item.hasErrors);
    QCOMPARE(item.errorMsgs, QStringLiteral("no route\ntoo large\n"));
    QCOMPARE(item.roleValue(MessageModel::CanShowErrorMsgsRole).toInt(), 1);

    // Read once: later rows reach the item only through the message's own records.
    TovraCore::TovraError late;
    late.set(7, QStringLiteral("later"), m, nullptr, QString());
    item.update(m);
    QCOMPARE(item.errorMsgs, QStringLiteral("no route\ntoo large\n"));

    // The same records shown for a message that cannot be resent: no error button.
    m->state = TovraMessage::Sent;
    // The error text is still there, but after the change from SendError to Sent the role gives 0:
    // having errors is not enough, the message must also be one that can be resent.
    item.update(m);
    QCOMPARE(item.roleValue(MessageModel::CanShowErrorMsgsRole).toInt(), 0);

    MessageItem clean(outbox(QStringLiteral("fine"), TovraMessage::Sent), clockAt(kNow));
    QVERIFY(!clean.hasErrors);
    QVERIFY(clean.errorMsgs.isEmpty());
}

// The longer side is brought down to 360 and the other follows in proportion. Tall: 1000 * 360 /
// 2000 = 180. Wide: 800 * 360 / 1200 = 240.
void tst_MessageItem::previewScaling_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("shownHeight");
    QTest::addColumn<int>("shownWidth");
    QTest::newRow("tall") << 2000 << 1000 << 360 << 180;
    QTest::newRow("wide") << 800 << 1200 << 240 << 360;
    // Without a height no proportion can be worked out, so both sides fall back to 360.
    QTest::newRow("no height") << 0 << 500 << 360 << 360;
    // Pictures within the bound keep their size and are not enlarged.
    QTest::newRow("small stays") << 100 << 200 << 100 << 200;
    QTest::newRow("exactly the bound") << 360 << 360 << 360 << 360;
    // 100 * 360 / 361 is about 99.7 and is cut to 99, not rounded to 100.
    QTest::newRow("one pixel over") << 361 << 100 << 360 << 99;
}

// Builds a file message with a caption and one cloud entry. The file is added to the record before
// the item is built, since the item works out the preview size then.
void tst_MessageItem::previewScaling()
{
    QFETCH(int, height);
    QFETCH(int, width);
    TovraInbox *m = inbox(QStringLiteral("caption"), 6000, TovraMessage::ClassFile);
    TovraCore::FileInfo file;
    file.name = QStringLiteral("picture.png");
    file.metadata.mimeType = QStringLiteral("image/png");
    file.metadata.size = 1000;
    file.metadata.hasImageMeta = true;
    file.metadata.height = height;
    file.metadata.width = width;
    // With a single cloud entry its id serves as the source of the preview, and the cloud file
    // name role returns the same id.
    file.metadata.cloudEntries.append({ QStringLiteral("guid-1"), QByteArray("k"), 0 });
    m->files.append(file);
    MessageItem item(m, clockAt(kNow));
    QCOMPARE(item.msgType, 3);
    // For a file the shown text is the file's name; the body, here the caption, is found in the
    // plain text.
    QCOMPARE(item.text, QStringLiteral("picture.png"));
    QCOMPARE(item.plainText, QStringLiteral("caption"));
    QTEST(item.fileDetails.previewImgHeight, "shownHeight");
    QTEST(item.fileDetails.previewImgWidth, "shownWidth");
    QCOMPARE(item.fileDetails.previewImg, QStringLiteral("guid-1"));
    QCOMPARE(
        item.roleValue(MessageModel::FileCloudFileNameRole).toString(), QStringLiteral("guid-1"));
}

// The change is a keyword that the test turns into one edit of the record. The roles are the
// complete expected list, so a role reported too many fails a row just like a missing one.
void tst_MessageItem::refreshReportsChangedRoles_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QVector<int>>("roles");
    QTest::newRow("nothing") << "nothing" << QVector<int> {};
    QTest::newRow("read") << "read" << QVector<int> { MessageModel::IsReadRole };
    QTest::newRow("starred") << "starred" << QVector<int> { MessageModel::IsStarredRole };
    // Three roles are derived from the body: the shown text, the plain text, and the file name
    // role, which returns the shown text.
    QTest::newRow("text") << "text"
                          << QVector<int> { MessageModel::MsgRole, MessageModel::PlainMsgRole,
                                 MessageModel::FileFileNameRole };
    // Leaving the sending state brings back the time of day, turns "SENDING..." into a lifetime
    // label, and sets the sent flag and with it the status image. The resend flag is false before
    // and after, so it is not in the list.
    QTest::newRow("sent") << "sent"
                          << QVector<int> { MessageModel::TimeStampRole,
                                 MessageModel::RemainingTtlRole, MessageModel::SentMsgRole,
                                 MessageModel::StatusImageRole };
}

void tst_MessageItem::refreshReportsChangedRoles()
{
    QFETCH(QString, change);
    QFETCH(QVector<int>, roles);
    TovraOutbox *m = outbox(QStringLiteral("hello"), TovraMessage::Unsent);
    // An hour of lifetime gives the label something to become once "SENDING..." goes.
    m->destructTime = qint32(kNow + 3600);
    MessageItem item(m, clockAt(kNow));
    if (change == QLatin1String("read"))
        m->isRead = true;
    else if (change == QLatin1String("starred"))
        m->isMsgStarred = true;
    else if (change == QLatin1String("text"))
        m->bodyText = QStringLiteral("hello again");
    else if (change == QLatin1String("sent"))
        m->state = TovraMessage::Sent;
    // The -1 put in beforehand must be gone afterwards: update() has to replace the vector's
    // content, not append to it, and the row "nothing" would fail if it did append.
    QVector<int> reported { -1 };
    item.update(m, &reported);
    // The order in which roles are reported does not matter, so both lists are sorted first.
    std::sort(roles.begin(), roles.end());
    std::sort(reported.begin(), reported.end());
    QCOMPARE(reported, roles);
}

// The kinds are the message types of the call control body: 0 starts a call, 1 is a completed
// call, 2 a missed one, 4 a silent ring. The remaining columns are what the item must read out of
// that body.
void tst_MessageItem::callFields_data()
{
    QTest::addColumn<int>("kind"); // -1: a text body
    QTest::addColumn<QString>("invite");
    QTest::addColumn<bool>("inConversation");
    QTest::addColumn<int>("callMsgType");
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<QString>("callID");
    QTest::addColumn<QString>("startMsgId");
    QTest::addColumn<quint64>("duration");

    // A start without an invitation is its own start message, so the start id is the id of the
    // record.
    QTest::newRow("call start, no conversation")
        << 0 << QString() << false << 0 << false << "call-1"
        << "own-id" << quint64(0);
    // Without an invitation it is the group conversation of the record that makes the call a
    // meeting.
    QTest::newRow("call start in a group is a meeting")
        << 0 << QString() << true << 0 << true << "call-1"
        << "own-id" << quint64(0);
    // An invitation makes the call a meeting even without a conversation, and its id takes the
    // place of the record's own id as the start id.
    QTest::newRow("meeting invitation") << 0 << "invite-7" << false << 0 << true << "call-1"
                                        << "invite-7" << quint64(0);
    // The later kinds carry no call id; they name the message that started the call. Of these
    // rows, the completed call is the one with a duration.
    QTest::newRow("completed call")
        << 1 << QString() << false << 1 << false << QString() << "start-3" << quint64(95);
    QTest::newRow("missed call") << 2 << QString() << false << 2 << false << QString() << "start-3"
                                 << quint64(0);
    QTest::newRow("silent ring") << 4 << QString() << false << 4 << false << QString() << "start-3"
                                 << quint64(0);
    // The record is in a group, but without a call in the body the meeting flag stays off and the
    // type is -1.
    QTest::newRow("not a call body")
        << -1 << QString() << true << -1 << false << QString() << QString() << quint64(0);
}

// Builds the matching body for the row's kind, lets the item parse it, and compares the fields.
void tst_MessageItem::callFields()
{
    QFETCH(int, kind);
    QFETCH(QString, invite);
    QFETCH(bool, inConversation);
    TovraInbox *m = inbox(QStringLiteral("call"), 7000, TovraMessage::ClassCall);
    m->msgID = QStringLiteral("own-id");
    // inbox() puts the record into the group, so the rows without a conversation have to take it
    // out again before the item looks.
    if (!inConversation)
        m->convo = nullptr;
    const QStringList people { QStringLiteral("alice"), QStringLiteral("bob") };
    if (kind == 0) {
        TovraCore::TovraAudioVideoControlMessage start(0, QStringLiteral("call-1"),
            QByteArray("call-key"), QStringLiteral("relay:1"), people, invite);
        m->bodyData = start.serialize({});
    } else if (kind == 4) {
        m->bodyData
            = TovraCore::TovraAudioVideoControlMessage(4, QStringLiteral("start-3")).serialize({});
    } else if (kind > 0) {
        const qint64 seconds = kind == 1 ? 95 : 0;
        m->bodyData
            = TovraCore::TovraAudioVideoControlMessage(kind, QStringLiteral("start-3"), seconds)
                  .serialize({});
    } else {
        // A well-formed body that holds a text instead of a call. Parsing succeeds, so this covers
        // the wrong kind of content, not damaged bytes.
        MessageBody text;
        text.mutable_text()->set_text("hi");
        m->bodyData = QByteArray::fromStdString(text.SerializeAsString());
    }
    // Stops the row if serializing gave nothing, since the fields would then be missing for a
    // reason the test is not about.
    QVERIFY(kind < 0 || !m->bodyData.isEmpty());
    MessageItem item(m, clockAt(kNow));
    // The display type comes from the message class, so even the record with a text body is shown
    // as a call.
    QCOMPARE(item.msgType, 5);
    QTEST(item.callMsgType, "callMsgType");
    QTEST(item.callIsMeeting, "meeting");
    QTEST(item.callID, "callID");
    QTEST(item.callStartMsgId, "startMsgId");
    QTEST(item.callDuration, "duration");
    // The key, the address and the participants come with the start alone; for the other bodies
    // the key and the participants must be empty.
    if (kind == 0) {
        QCOMPARE(item.callKey, QByteArray("call-key"));
        QCOMPARE(item.callURI, QStringLiteral("relay:1"));
        QCOMPARE(item.participants, people);
    } else {
        QVERIFY(item.callKey.isEmpty());
        QVERIFY(item.participants.isEmpty());
    }
    // A sender missing from the user list gives no description texts.
    QVERIFY(item.callStatusMsg.isEmpty());
    QVERIFY(item.callSubStatusMsg.isEmpty());
}

// The limit of two hours is exclusive: at 7199 seconds a start can be joined, at 7200 it cannot.
// Summaries and texts cannot be joined at any age.
void tst_MessageItem::joinable_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("joinable");
    QTest::newRow("fresh call start") << qint64(60) << 0 << true;
    QTest::newRow("call start 7199 s old") << qint64(7199) << 0 << true;
    QTest::newRow("call start 7200 s old") << qint64(7200) << 0 << false;
    QTest::newRow("fresh summary") << qint64(60) << 1 << false;
    QTest::newRow("fresh text") << qint64(60) << -1 << false;
}

void tst_MessageItem::joinable()
{
    QFETCH(qint64, age);
    QFETCH(int, kind);
    TovraInbox *m = kind < 0 ? inbox(QStringLiteral("text"))
                             : inbox(QStringLiteral("call"), 7000, TovraMessage::ClassCall);
    m->timestamp = qint32(kNow - age);
    // Without microseconds the age is a whole number of seconds, so the rows next to the limit are
    // exact.
    m->usec = 0;
    if (kind == 0)
        m->bodyData = TovraCore::TovraAudioVideoControlMessage(
            0, QStringLiteral("c"), QByteArray("k"), QStringLiteral("u"), {}, QString())
                          .serialize({});
    else if (kind == 1)
        m->bodyData
            = TovraCore::TovraAudioVideoControlMessage(1, QStringLiteral("s"), 5).serialize({});
    // Held in a variable that the clock reads by reference, so time can move on under an item that
    // is already built.
    qint64 now = kNow;
    MessageItem item(m, MessageClock([&now] { return now; }, [] { return QDate(2023, 11, 14); }));
    QTEST(item.isJoinable(), "joinable");
    // Read on every call: nothing refreshes it.
    now += 7200;
    // 7200 seconds later even the fresh start is 7260 seconds old, so the answer is false in every
    // row, without a call to update().
    QVERIFY(!item.isJoinable());
}

QTEST_GUILESS_MAIN(tst_MessageItem)
#include "tst_MessageItem.moc"
