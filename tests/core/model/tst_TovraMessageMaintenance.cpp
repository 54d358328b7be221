// The message clean-up after sign-in: expired messages by state, expired file messages through
// their records, pending inbox stubs, and the stored file references.

#include "ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessageMaintenance.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QSignalSpy>
#include <QtTest>

using TovraCore::FileInfo;
using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;

// Each test starts from a freshly opened database and one group conversation, fills the message
// table through stored(), runs one maintenance or adapter call, and then judges it by counting or
// reading rows instead of trusting the objects in memory. The deadlines are set against the
// fixture clock. The messages made on the way belong to m_owned until cleanup().
class tst_TovraMessageMaintenance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void deleteExpiredMessagesByState();
    void nothingExpiresWithoutClock();
    void listedFileMessageLeavesItsList();
    void pendingStubs();
    void fileReferences();

private:
    TovraMessage *stored(const QString &msgId, int type, int state, qint32 destructTime,
        bool inbox = true, const QByteArray &body = QByteArray());
    ModelTest::Fixture m_fixture;
    // Made anew for each test; stored() gives its vGroupID to the messages, so they all belong to
    // this one conversation.
    TovraConvo *m_convo = nullptr;
    // The messages cleanup() deletes. A test that hands one over to other code must take it out of
    // this list first, or it would be deleted twice.
    QList<TovraMessage *> m_owned;
};

namespace {

// Serializes a body that holds nothing but file metadata. It can be put into a message of any
// type, which fileReferences() uses to show that the type decides, not the body.
QByteArray fileBody(const QString &name, const QString &guid)
{
    MessageBody body;
    auto *meta = body.mutable_file()->mutable_filemetadata();
    meta->set_name(name.toStdString());
    // Without a guid the field stays unset instead of holding an empty text, which gives a file
    // message that has a name but no stored reference.
    if (!guid.isEmpty())
        meta->set_guid(guid.toStdString());
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

// The condition is pasted into the SQL as it is, so it must be a complete expression. The default
// "1" is true for each row and counts the whole table.
int rows(const QString &where = QStringLiteral("1"))
{
    return ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE ") + where)
        .toInt();
}

} // namespace

void tst_TovraMessageMaintenance::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_convo
        = new TovraConvo(QStringLiteral("Gmaint"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // Fixed again before each test, because the deadlines are computed from it. Messages from
    // stored() are stamped 1699990000, which is 10000 seconds earlier.
    m_fixture.clockNow = 1700000000;
}

// The conversation's list holds plain pointers to the messages, so it is emptied before they are
// deleted.
void tst_TovraMessageMaintenance::cleanup()
{
    m_convo->messageList.clear();
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

// Inbox and outbox constructors take different arguments, so id, conversation, state, deadline and
// body are assigned afterwards to make both kinds comparable. A failed Save() gives a warning and
// the message is still returned; the row counts of the test then show the gap.
TovraMessage *tst_TovraMessageMaintenance::stored(const QString &msgId, int type, int state,
    qint32 destructTime, bool inbox, const QByteArray &body)
{
    // The cast gives both branches of the conditional the common base type, without which the
    // expression would not compile.
    TovraMessage *m = inbox ? static_cast<TovraMessage *>(new TovraInbox(state, false, msgId,
                          m_convo->vGroupID, type, 0, 1699990000, 0, QString(), QString(), 0))
                            : new TovraOutbox(state, 1699990000, 0, type, QByteArray(), QString(),
                                60, 0, QString(), QString(), 0);
    m->msgID = msgId;
    m->vGroupID = m_convo->vGroupID;
    m->convo = m_convo;
    m->state = state;
    m->destructTime = destructTime;
    m->bodyData = body;
    m->saveEnabled = true;
    if (!m->Save())
        qWarning("not stored");
    m_owned.append(m);
    return m;
}

void tst_TovraMessageMaintenance::deleteExpiredMessagesByState()
{
    // With the clock at 1700000000 this is 1699999990, a deadline ten seconds gone.
    const qint32 past = qint32(m_fixture.clockNow) - 10;
    // Five text messages that differ in nothing but their state, so whichever disappear show which
    // states expire.
    for (int state = 0; state <= 4; ++state)
        stored(QStringLiteral("text%1").arg(state), 1000, state, past);
    stored(QStringLiteral("now"), 1000, 1,
        qint32(m_fixture.clockNow)); // at the current second: expired
    stored(QStringLiteral("future"), 1000, 1, qint32(m_fixture.clockNow) + 10);
    // 0, -1 and -3 are all numerically below the clock, yet they are not deadlines that have
    // passed. A bare "less than now" comparison would delete these three rows.
    stored(QStringLiteral("never"), 1000, 1, 0);
    stored(QStringLiteral("unknown"), 1000, 1, -1);
    stored(QStringLiteral("marked"), 1000, 1, -3);
    // One sent file message in state 2 and one received in state 0: with these states a text
    // message survives its deadline, a file message does not.
    stored(QStringLiteral("file-unsent"), 6000, 2, past, false,
        fileBody(QStringLiteral("a"), QStringLiteral("g1")));
    stored(QStringLiteral("file-stub"), 6000, 0, past, true,
        fileBody(QStringLiteral("b"), QStringLiteral("g2")));

    // The result counts the text messages alone; the two file messages are gone from the table as
    // well but are not part of the 3.
    QCOMPARE(TovraMessageMaintenance::deleteExpiredMessages(), 3); // text1, text4, now
    QCOMPARE(rows(QStringLiteral("msgID LIKE 'text%'")), 3); // states 0, 2 and 3 stay
    QCOMPARE(rows(QStringLiteral("msgID = 'text1' OR msgID = 'text4' OR msgID = 'now'")), 0);
    QCOMPARE(rows(QStringLiteral("type = '6000'")), 0); // file messages in any state
    QCOMPARE(rows(QStringLiteral("msgID IN ('future', 'never', 'unknown', 'marked')")), 4);
}

void tst_TovraMessageMaintenance::nothingExpiresWithoutClock()
{
    // A deadline of 1000 is far in the past for the fixture clock, so nothing but the missing
    // clock can keep these two rows.
    stored(QStringLiteral("old"), 1000, 1, 1000);
    stored(
        QStringLiteral("oldfile"), 6000, 1, 1000, true, fileBody(QStringLiteral("a"), QString()));
    TovraLayerModelHost &hooks = TovraLayerHosts::shared().model;
    // The hook is shared by the whole process, so the fixture's function is kept and put back for
    // the tests that follow.
    const auto saved = hooks.on_appClockNow;
    hooks.on_appClockNow = [] { return qint64(-1); }; // no app clock
    QCOMPARE(TovraMessageMaintenance::deleteExpiredMessages(), 0);
    hooks.on_appClockNow = saved;
    QCOMPARE(rows(), 2);
}

void tst_TovraMessageMaintenance::listedFileMessageLeavesItsList()
{
    TovraMessage *m = stored(
        QStringLiteral("listed"), 6000, 1, 1000, true, fileBody(QStringLiteral("a"), QString()));
    m->files = { FileInfo() };
    m_convo->messageList.addItem(m->getMsgID(), m);
    m_owned.removeOne(m); // handed to the reaper by the expiry
    // Attached after the message was added, so the spy sees just the removal.
    QSignalSpy deleted(&m_convo->messageList, &TovraNotifyList::deletedItem);
    TovraMessageMaintenance::expireFileMessages(m_fixture.clockNow);
    QCOMPARE(deleted.count(), 1);
    // The message is still readable here: the expiry marks it deleted and takes it off the list,
    // and freeing it is left for later.
    QVERIFY(m->deleted);
    QCOMPARE(m_convo->messageList.count(), 0);
    QCOMPARE(rows(), 0);
}

void tst_TovraMessageMaintenance::pendingStubs()
{
    stored(QStringLiteral("older"), 1000, 0, -1)->timestamp = 1;
    TovraMessage *newer = stored(QStringLiteral("newer"), 4010, 0, -1);
    // Changed after stored() had already written the row, hence the second Save() to bring the
    // later time into the database.
    newer->timestamp = 1699999999;
    newer->Save();
    // Each of these three misses one condition of a pending stub: the first has a known deadline,
    // the second is already in state 1, the third is an outbox message.
    stored(QStringLiteral("known"), 1000, 0, 1700009999);
    stored(QStringLiteral("downloaded"), 1000, 1, -1);
    stored(QStringLiteral("sent"), 1000, 0, -1, false);
    TovraDBAdapter::prepareInboxStubQuery();
    const QList<TovraInbox *> stubs = TovraCore::TovraDecodeContext::loadPendingInboxStubs();
    QCOMPARE(stubs.size(), 2);
    QCOMPARE(stubs.at(0)->msgID, QStringLiteral("older"));
    QCOMPARE(stubs.at(1)->msgID, QStringLiteral("newer"));
    QCOMPARE(stubs.at(1)->msgClass, 2); // the text "4010" classes by its first character
    QCOMPARE(stubs.at(1)->destructTime, -1);
    QVERIFY(stubs.at(1)->id > 0);
    // The loaded stubs are new objects, separate from those in m_owned, and belong to the caller.
    qDeleteAll(stubs);
}

void tst_TovraMessageMaintenance::fileReferences()
{
    stored(QStringLiteral("f1"), 6000, 1, 0, true,
        fileBody(QStringLiteral("one.txt"), QStringLiteral("g1")));
    stored(QStringLiteral("f2"), 6000, 1, 0, true, fileBody(QStringLiteral("two.txt"), QString()));
    stored(QStringLiteral("t1"), 1000, 1, 0, true,
        fileBody(QStringLiteral("text.txt"), QStringLiteral("g3")));
    // f2 has no guid to report, and g3 is left out because t1 is a text message by type although
    // its body describes a file.
    QCOMPARE(TovraDBAdapter::storedFileGuids(), QStringList { QStringLiteral("g1") });
    // Clears the names written on saving, so that a name found afterwards can only have come out
    // of the stored body data.
    QVERIFY(ModelTest::exec(QStringLiteral("UPDATE Tovra_Message SET msgFileName = NULL")));
    TovraDBAdapter::exportFileNamesFromStoredMsgData();
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT msgFileName FROM Tovra_Message WHERE msgID = 'f2'"))
                 .toString(),
        QStringLiteral("two.txt"));
    QVERIFY(ModelTest::scalar(
        QStringLiteral("SELECT msgFileName FROM Tovra_Message WHERE msgID = 't1'"))
                .isNull());
}

QTEST_GUILESS_MAIN(tst_TovraMessageMaintenance)
#include "tst_TovraMessageMaintenance.moc"
