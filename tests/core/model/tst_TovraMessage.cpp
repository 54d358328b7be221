// Message records on an encrypted database: types, saving, batches with their sequence numbers,
// removal, deletion by server id, server ids of outboxes, reading and lifetimes.

#include "ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraError.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QSignalSpy>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraUser;

// Runs each test on a database opened by init() with one group conversation. Records come from
// newInbox and newOutbox, are written through Save() or the batch calls, and are then mostly
// checked with plain SQL, so that the stored row is tested and not the object in memory. Sequence
// numbers that batches report land in m_lastMsgIds.
class tst_TovraMessage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typeClasses_data();
    void typeClasses();
    void saveAssignsNextIdentifier();
    void saveRefusals();
    void failedInsertLeavesRecordUnstored();
    void rowRoundTrip();
    void orphanRowIsNotRead();
    void bulkInsertThousand();
    void bulkInsertSkipsFailedRowAndReusesIdentifier();
    void bulkUpdateRules();
    void batchWithoutSequenceNumberLeavesAccount();
    void deltaUpdateWritesReadState();
    void batchWritesNothingWithoutItsTransaction_data();
    void batchWritesNothingWithoutItsTransaction();
    void removeOnceOnly();
    void removeImmediateCleansUp();
    void deleteByMsgIdCases();
    void assignServerIdRekeys();
    void markRead_data();
    void markRead();
    void cleanupTimes();
    void expiry();

private:
    TovraInbox *newInbox(const QString &msgId, qint64 seq = 0, qint32 timestamp = 1700000000);
    TovraOutbox *newOutbox(const QString &tmpId);
    // The text goes between the table name and ORDER BY, so it must bring its own WHERE.
    QList<TovraMessage *> loadRows(const QString &where = QString());

    ModelTest::Fixture m_fixture;
    TovraConvo *m_convo = nullptr;
    // Records that cleanup() deletes. A test that hands one to other code must take it out first,
    // as deleteByMsgIdCases does.
    QList<TovraMessage *> m_owned;
    // Values passed to the on_setLastMsgId hook, in call order. Comparing the whole list also
    // shows that a batch reports once and not per record.
    QList<qint64> m_lastMsgIds;
};

void tst_TovraMessage::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    TovraLayerHosts::shared().model.on_setLastMsgId
        = [this](qint64 value) { m_lastMsgIds.append(value); };
}

void tst_TovraMessage::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_TovraMessage::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_convo = new TovraConvo(
        QStringLiteral("Gmessages"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // The constructor stores the conversation itself, so an id of -1 here means that the insert
    // failed.
    QVERIFY(m_convo->id != -1);
    m_lastMsgIds.clear();
    // markRead changes this maximum, and a value left over would shorten lifetimes in later tests.
    m_fixture.maxBOR = 0;
}

void tst_TovraMessage::cleanup()
{
    // The list holds pointers to records in m_owned, so it is emptied before they are deleted. The
    // database closes last.
    m_convo->messageList.clear();
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

TovraInbox *tst_TovraMessage::newInbox(const QString &msgId, qint64 seq, qint32 timestamp)
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, msgId, m_convo->vGroupID, 1000, 0,
        timestamp, 1000, QStringLiteral("app-hash"), QStringLiteral("user-hash"), seq);
    // Set by hand because Save() refuses a record without a conversation, even when its group id
    // is filled in.
    m->convo = m_convo;
    m->bodyText = QStringLiteral("text of ") + msgId;
    m_owned.append(m);
    return m;
}

// Builds an outbox with a temporary id but no server id, so getMsgID() returns tmpId until
// assignServerID is called. Its sequence number is 0, so it does not move the account's last
// message id.
TovraOutbox *tst_TovraMessage::newOutbox(const QString &tmpId)
{
    auto *m = new TovraOutbox(TovraMessage::Unsent, 1700000100, 2000, 1000, QByteArray("key"),
        tmpId, 3600, 0, QStringLiteral("self-hash"), QStringLiteral("self-app"), 0);
    m->convo = m_convo;
    m->vGroupID = m_convo->vGroupID;
    m_owned.append(m);
    return m;
}

QList<TovraMessage *> tst_TovraMessage::loadRows(const QString &where)
{
    QList<TovraMessage *> loaded;
    // The connection is shared, so the lock is kept until the last row has been read.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(QStringLiteral("SELECT * FROM Tovra_Message ") + where
            + QStringLiteral(" ORDER BY _id")))
        return loaded;
    // Column positions are looked up once per result set, then reused for the rows.
    const MessageColumnIndexes columns = TovraDBAdapter::messageColumnIndexes(query.record());
    while (query.next()) {
        // The stored class decides which type is built: 1 is an inbox, and the rest are read as
        // outboxes, which are stored as 2.
        TovraMessage *m = query.value(columns.msgClass).toInt() == 1
            ? static_cast<TovraMessage *>(new TovraInbox(TovraMessage::Downloaded, query, columns))
            : static_cast<TovraMessage *>(new TovraOutbox(TovraMessage::Sent, query, columns));
        m_owned.append(m);
        loaded.append(m);
    }
    return loaded;
}

// The two lookups disagree on purpose in some rows. By number, 4010 and 4014 are unsupported and
// give 5. As text they give 2, like 4001: in these rows the text class follows the leading digit.
void tst_TovraMessage::typeClasses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("numberClass");
    QTest::addColumn<int>("textClass");
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << 1000 << 0 << 0 << "MsgType_Text";
    QTest::newRow("verification") << 3000 << 1 << 1 << "MsgClass_KeyVerification";
    QTest::newRow("create room") << 4001 << 2 << 2 << "MsgType_Ctrl_CreateRoom";
    QTest::newRow("4010") << 4010 << 5 << 2 << "MsgType_Unsupported";
    QTest::newRow("sync request") << 4013 << 2 << 2 << "MsgType_Ctrl_MessageAttribsSyncReq";
    QTest::newRow("4014") << 4014 << 5 << 2 << "MsgType_Unsupported";
    QTest::newRow("file") << 6000 << 3 << 3 << "MsgType_File_FileShare";
    QTest::newRow("call") << 7000 << 4 << 4 << "MsgType_Call";
    QTest::newRow("other") << 2000 << 5 << 5 << "MsgType_Unsupported";
}

void tst_TovraMessage::typeClasses()
{
    QFETCH(int, type);
    QFETCH(int, numberClass);
    QFETCH(int, textClass);
    QFETCH(QString, name);
    QCOMPARE(TovraMessage::messageClassForType(type), numberClass);
    QCOMPARE(TovraMessage::messageClassForTypeString(QString::number(type)), textClass);
    QCOMPARE(TovraMessage::messageTypeName(type), name);
    // An empty string has no digit to go by and falls into class 5, the same as an unsupported
    // type.
    QCOMPARE(TovraMessage::messageClassForTypeString(QString()), 5);
}

void tst_TovraMessage::saveAssignsNextIdentifier()
{
    TovraInbox *a = newInbox(QStringLiteral("m1"));
    QVERIFY(a->Save());
    QCOMPARE(a->id, 1);
    TovraInbox *b = newInbox(QStringLiteral("m2"));
    QVERIFY(b->Save());
    QCOMPARE(b->id, 2);
    // A second save updates the same row.
    a->bodyText = QStringLiteral("changed");
    // The id of 1 given by the first save makes this an update. The test does not set dirty, and
    // the new text is still written.
    QVERIFY(a->Save());
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 2);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT bodyText FROM Tovra_Message WHERE _id = 1"))
                 .toString(),
        QStringLiteral("changed"));
}

// Save() refuses in three ways with different results. A missing conversation and a removed record
// give false, but saveEnabled set to false gives true with no row written. A caller that needs to
// know whether a row exists must look at the id, which stays -1.
void tst_TovraMessage::saveRefusals()
{
    TovraOutbox *orphan = newOutbox(QStringLiteral("T-orphan"));
    orphan->convo = nullptr;
    QVERIFY(!orphan->Save());
    QCOMPARE(orphan->id, -1);

    TovraInbox *quiet = newInbox(QStringLiteral("quiet"));
    quiet->saveEnabled = false;
    QVERIFY(quiet->Save());
    QCOMPARE(quiet->id, -1);

    TovraInbox *gone = newInbox(QStringLiteral("gone"));
    gone->remove(false);
    QVERIFY(!gone->Save());
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 0);
}

void tst_TovraMessage::failedInsertLeavesRecordUnstored()
{
    // The trigger makes the database refuse one chosen message id, so an insert can fail while the
    // table and the other records keep working.
    QVERIFY(ModelTest::exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON Tovra_Message WHEN NEW.msgID = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    TovraInbox *first = newInbox(QStringLiteral("ok"));
    QVERIFY(first->Save());
    TovraInbox *bad = newInbox(QStringLiteral("bad"));
    QVERIFY(!bad->Save());
    // The id has to go back to -1. If the record kept the 2 it was about to get, the next record
    // would be stored as 2, and a later save of this one would update that row.
    QCOMPARE(bad->id, -1);
    // Unstored, a later save inserts a row of its own instead of overwriting another record's.
    QVERIFY(ModelTest::exec(QStringLiteral("DROP TRIGGER refuse")));
    TovraInbox *other = newInbox(QStringLiteral("other"));
    QVERIFY(other->Save());
    QVERIFY(bad->Save());
    QVERIFY(bad->id != other->id);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT msgID FROM Tovra_Message WHERE _id = ?"), { other->id })
                 .toString(),
        QStringLiteral("other"));
}

void tst_TovraMessage::rowRoundTrip()
{
    TovraInbox *in = newInbox(QStringLiteral("in-1"));
    in->ttl = 3600;
    in->bor = 30;
    in->destructTime = 1700003600;
    // The key starts with a zero byte, so the round trip shows that it is stored as binary and not
    // cut like a C string.
    in->bodyKey = QByteArray::fromHex("00ff10");
    in->isRead = true;
    in->readTimestamp = 1700000050;
    in->needsSync = true;
    in->isMsgStarred = true;
    in->msgFileName = QStringLiteral("f.txt");
    QVERIFY(in->Save());
    TovraOutbox *out = newOutbox(QStringLiteral("T-1"));
    QVERIFY(out->Save());

    // An outbox writes no sender references, an inbox no temporary id.
    QVERIFY(ModelTest::scalar(
        QStringLiteral("SELECT appSender FROM Tovra_Message WHERE _id = ?"), { out->id })
                .isNull());
    QVERIFY(ModelTest::scalar(
        QStringLiteral("SELECT tMsgID FROM Tovra_Message WHERE _id = ?"), { in->id })
                .isNull());
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT class FROM Tovra_Message WHERE _id = ?"), { out->id })
                 .toInt(),
        2);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT convo FROM Tovra_Message WHERE _id = ?"), { in->id })
                 .toInt(),
        m_convo->id);

    // Rows come back in _id order, so the inbox saved first is at index 0 and the outbox at index
    // 1.
    const QList<TovraMessage *> loaded = loadRows();
    QCOMPARE(loaded.size(), 2);
    const TovraMessage *a = loaded.at(0);
    QVERIFY(a->isInbox());
    // Compares pointers: a loaded record is attached to the conversation object already in memory,
    // not to a second copy.
    QCOMPARE(a->convo, m_convo);
    QCOMPARE(a->msgID, in->msgID);
    QCOMPARE(a->ttl, 3600);
    QCOMPARE(a->bor, 30);
    QCOMPARE(a->destructTime, 1700003600);
    QCOMPARE(a->bodyKey, in->bodyKey);
    QCOMPARE(a->bodyText, in->bodyText);
    QVERIFY(a->isRead && a->needsSync && a->isMsgStarred);
    QCOMPARE(a->readTimestamp, 1700000050);
    QCOMPARE(a->usec, 1000);
    QCOMPARE(a->type, 1000);
    // This is the class of message type 1000, not the class column, which holds 1 for an inbox and
    // 2 for an outbox.
    QCOMPARE(a->msgClass, 0);
    QVERIFY(a->msgFileName.isEmpty()); // not read back
    const TovraMessage *b = loaded.at(1);
    QVERIFY(!b->isInbox());
    QCOMPARE(b->getMsgID(), QStringLiteral("T-1"));
    // loadRows passes Sent to the constructor, yet Unsent comes back: the state in the row wins
    // over the argument.
    QCOMPARE(b->state, int(TovraMessage::Unsent));
    // Columns stored as NULL read back empty, not as the driver's "0": a control record without
    // text would otherwise list as a row reading "0" after a restart.
    QVERIFY2(b->bodyText.isEmpty(), qPrintable(b->bodyText));
    QVERIFY2(a->tMsgID.isEmpty(), qPrintable(a->tMsgID));
}

void tst_TovraMessage::orphanRowIsNotRead()
{
    TovraInbox *in = newInbox(QStringLiteral("orphan"));
    // The conversation pointer stays set, so Save() accepts the record, but the row now names a
    // group that does not exist. On loading, the conversation is not found and the body is left
    // empty, while the message id is still read.
    in->vGroupID = QStringLiteral("Gnowhere");
    QVERIFY(in->Save());
    const QList<TovraMessage *> loaded = loadRows();
    QCOMPARE(loaded.size(), 1);
    QVERIFY(!loaded.first()->convo);
    QVERIFY(loaded.first()->bodyText.isEmpty());
    QCOMPARE(loaded.first()->msgID, QStringLiteral("orphan"));
}

void tst_TovraMessage::bulkInsertThousand()
{
    QList<TovraMessage *> batch;
    for (int i = 0; i < 1000; ++i) {
        // One record in ten is an outbox, which gives the 100 rows of class 2 counted at the end.
        TovraMessage *m = i % 10 == 9
            ? static_cast<TovraMessage *>(newOutbox(QStringLiteral("T%1").arg(i)))
            : newInbox(QStringLiteral("m%1").arg(i), 5000 + i);
        // The records say undownloaded, but the rows are expected with state 1: the second
        // argument of bulkInsert sets the stored state, not the record.
        m->state = TovraMessage::Undownloaded;
        batch.append(m);
    }
    // A deleted record is skipped, but its sequence number still counts.
    TovraInbox *dropped = newInbox(QStringLiteral("dropped"), 999999);
    dropped->remove(false);
    // Placed in the middle, so a skipped record that used up an identifier would leave a gap.
    batch.insert(500, dropped);

    QCOMPARE(TovraMessage::bulkInsert(batch, true), 1000);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE state = 1"))
                 .toInt(),
        1000);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT MIN(_id) FROM Tovra_Message")).toInt(), 1);
    // 1000 rows with a smallest id of 1 and a largest of 1000 leave no room for a gap.
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT MAX(_id) FROM Tovra_Message")).toInt(), 1000);
    QCOMPARE(dropped->id, -1);
    // One report for the whole batch, with the highest number found. Without the removed record it
    // would be 5998, from i = 998, since the last record is an outbox with number 0.
    QCOMPARE(m_lastMsgIds, QList<qint64> { 999999 });
    // Outboxes in the batch are stored downloaded too, with their own class.
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE class = 2 AND state = 1"))
                 .toInt(),
        100);
}

void tst_TovraMessage::bulkInsertSkipsFailedRowAndReusesIdentifier()
{
    QVERIFY(ModelTest::exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON Tovra_Message WHEN NEW.msgID = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    TovraInbox *a = newInbox(QStringLiteral("a"), 10);
    TovraInbox *bad = newInbox(QStringLiteral("bad"), 50);
    TovraInbox *c = newInbox(QStringLiteral("c"), 20);
    // The batch goes on after the refused row and commits the rest. Identifier 2, meant for the
    // refused record, passes to the next one, and that record's own id returns to -1.
    QCOMPARE(TovraMessage::bulkInsert({ a, bad, c }, true), 2);
    QCOMPARE(a->id, 1);
    QCOMPARE(bad->id, -1);
    QCOMPARE(c->id, 2);
    // The failed row's sequence number does not count.
    QCOMPARE(m_lastMsgIds, QList<qint64> { 20 });
}

void tst_TovraMessage::bulkUpdateRules()
{
    QList<TovraMessage *> batch;
    for (int i = 0; i < 1000; ++i) {
        TovraInbox *m = newInbox(QStringLiteral("u%1").arg(i), 100 + i);
        m->state = TovraMessage::Undownloaded;
        batch.append(m);
    }
    // With false as the second argument the rows get state 0. The update below passes true and
    // moves them to 1.
    QCOMPARE(TovraMessage::bulkInsert(batch, false), 1000);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE state = 0"))
                 .toInt(),
        1000);
    // Emptied so that the check below sees reports from the update alone.
    m_lastMsgIds.clear();

    for (TovraMessage *m : qAsConst(batch))
        m->bodyText = QStringLiteral("updated");
    // A record never stored is skipped, and its sequence number does not count.
    TovraInbox *fresh = newInbox(QStringLiteral("fresh"), 999999);
    batch.append(fresh);
    QCOMPARE(TovraMessage::bulkUpdate(batch, true), 1000);
    QCOMPARE(fresh->id, -1);
    // 100 + 999, the highest number among the stored records. This differs from a removed record
    // in bulkInsert, whose number does count although it is not written.
    QCOMPARE(m_lastMsgIds, QList<qint64> { 1099 });
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE state = 1 AND bodyText = "
                                "'updated'"))
                 .toInt(),
        1000);
    // An update adds no rows, so the unstored record was skipped and not inserted.
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 1000);
}

void tst_TovraMessage::batchWithoutSequenceNumberLeavesAccount()
{
    // Both records have sequence number 0. The hook must then not be called at all, or the
    // account's last message id would be set back to 0.
    QCOMPARE(TovraMessage::bulkInsert(
                 { newInbox(QStringLiteral("s1")), newInbox(QStringLiteral("s2")) }, true),
        2);
    QVERIFY(m_lastMsgIds.isEmpty());
}

void tst_TovraMessage::deltaUpdateWritesReadState()
{
    TovraInbox *a = newInbox(QStringLiteral("d1"));
    TovraInbox *b = newInbox(QStringLiteral("d2"));
    QVERIFY(a->Save());
    QVERIFY(b->Save());
    // Has no row yet, so deltaUpdate skips it and returns 2 for three records.
    TovraInbox *unsaved = newInbox(QStringLiteral("d3"));
    for (TovraInbox *m : { a, b, unsaved }) {
        m->isRead = true;
        m->readTimestamp = 1700000500;
        m->ttl = 30;
        m->bor = 30;
        m->destructTime = 1700000530;
        // The batch writes the read state and lifetime columns but not the text. Other changes to
        // a record need Save() or bulkUpdate.
        m->bodyText = QStringLiteral("not written");
    }
    QCOMPARE(TovraMessage::deltaUpdate({ a, b, unsaved }), 2);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral(
                     "SELECT COUNT(*) FROM Tovra_Message WHERE isRead = 1 AND readTimestamp = "
                     "1700000500 AND ttl = 30 AND bor = 30 AND destructTime = 1700000530"))
                 .toInt(),
        2);
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE bodyText = 'not written'"))
            .toInt(),
        0);
}

void tst_TovraMessage::batchWritesNothingWithoutItsTransaction_data()
{
    QTest::addColumn<int>("operation"); // 0 bulk insert, 1 bulk update, 2 delta update
    QTest::newRow("bulk insert") << 0;
    QTest::newRow("bulk update") << 1;
    QTest::newRow("delta update") << 2;
}

void tst_TovraMessage::batchWritesNothingWithoutItsTransaction()
{
    // A transaction left open on the shared connection makes the batch's own begin fail: the
    // batch must not write into it (nor commit it), and the records must stay as they were.
    QFETCH(int, operation);
    TovraInbox *a = newInbox(QStringLiteral("t1"), 70);
    TovraInbox *b = newInbox(QStringLiteral("t2"), 71);
    // The two updates need rows to work on. That insert reports sequence number 71, so the list is
    // cleared before the part under test.
    if (operation != 0) {
        QCOMPARE(TovraMessage::bulkInsert({ a, b }, true), 2);
        m_lastMsgIds.clear();
    }
    // Both are -1 for the insert case and 1 and 2 for the updates. Either way a failed batch must
    // leave them as they are.
    const qint32 idA = a->id;
    const qint32 idB = b->id;
    for (TovraInbox *m : { a, b }) {
        m->bodyText = QStringLiteral("changed");
        m->isRead = true;
        // The flag marks changes still to be written. If a failed batch cleared it, the record
        // would look stored while its row kept the old values.
        m->dirty = true;
    }

    // Held from before BEGIN until after ROLLBACK, because the open transaction belongs to the
    // connection that other threads share through this mutex.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery foreign(TovraDBAdapter::database());
    // SQLite refuses a BEGIN inside an open transaction, which is how the batch's own start is
    // made to fail.
    QVERIFY(foreign.exec(QStringLiteral("BEGIN")));
    // Starts at -1 so that the 0 expected below has to come from the batch.
    int written = -1;
    if (operation == 0)
        written = TovraMessage::bulkInsert({ a, b }, true);
    else if (operation == 1)
        written = TovraMessage::bulkUpdate({ a, b }, true);
    else
        written = TovraMessage::deltaUpdate({ a, b });
    QCOMPARE(written, 0);
    // Seen from inside the open transaction: a batch that wrote into it would show here, and the
    // rollback below would hide it.
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(),
        operation == 0 ? 0 : 2);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE bodyText = 'changed' OR "
                                "isRead = 1"))
                 .toInt(),
        0);
    // Still open, so still the caller's to end.
    QVERIFY(foreign.exec(QStringLiteral("ROLLBACK")));
    locker.unlock();

    QCOMPARE(a->id, idA);
    QCOMPARE(b->id, idB);
    QVERIFY(a->dirty && b->dirty);
    // The last message id must not move past messages that were not stored.
    QVERIFY(m_lastMsgIds.isEmpty());
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(),
        operation == 0 ? 0 : 2);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE bodyText = 'changed' OR "
                                "isRead = 1"))
                 .toInt(),
        0);
    // Once the connection is free the same records are written once.
    if (operation == 0) {
        // Works without any repair of the records, since the failed attempt left their ids at -1.
        QCOMPARE(TovraMessage::bulkInsert({ a, b }, true), 2);
        QCOMPARE(
            ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 2);
    }
}

void tst_TovraMessage::removeOnceOnly()
{
    TovraInbox *m = newInbox(QStringLiteral("r1"));
    QVERIFY(m->Save());
    m_convo->messageList.addItem(m->getMsgID(), m);
    // With false the record is just marked: its row and its place in the list both stay. As
    // removal happens once, the later call with true does not clean them up either.
    m->remove(false);
    QVERIFY(m->deleted);
    m->remove(true); // already deleted: nothing
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 1);
    QCOMPARE(m_convo->messageList.findItem(QStringLiteral("r1")), m);
}

void tst_TovraMessage::removeImmediateCleansUp()
{
    TovraInbox *m = newInbox(QStringLiteral("r2"));
    QVERIFY(m->Save());
    // A second message with its own thumbnail shows that the cleanup goes by message reference and
    // does not empty the tables.
    TovraInbox *keep = newInbox(QStringLiteral("r3"));
    QVERIFY(keep->Save());
    m_convo->messageList.addItem(m->getMsgID(), m);
    m_convo->messageList.addItem(keep->getMsgID(), keep);
    QVERIFY(ModelTest::exec(
        QStringLiteral(
            "INSERT INTO Tovra_Thumbnail (msgRef, thumbId, imgBlob) VALUES (?, 1, x'00')"),
        { m->id }));
    QVERIFY(ModelTest::exec(
        QStringLiteral(
            "INSERT INTO Tovra_Thumbnail (msgRef, thumbId, imgBlob) VALUES (?, 2, x'00')"),
        { keep->id }));
    auto *error = new TovraCore::TovraError;
    // set() also stores the error, so its row remains after the object is deleted.
    error->set(5, QStringLiteral("failed"), m, nullptr, QString());
    delete error;
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Error")).toInt(), 1);
    // The caller owns both the list and its elements: the smart pointer frees the list, qDeleteAll
    // the errors.
    std::unique_ptr<QList<TovraCore::TovraError *>> errors(m->getErrors());
    QCOMPARE(errors->size(), 1);
    qDeleteAll(*errors);

    QSignalSpy deletedSpy(&m_convo->messageList, &TovraNotifyList::deletedItem);
    m->remove(true);
    QCOMPARE(deletedSpy.count(), 1);
    QVERIFY(m->deleted);
    // The text is wiped from the object as well as from the database. The object itself lives on
    // and is deleted by cleanup().
    QVERIFY(m->bodyText.isEmpty());
    QVERIFY(!m_convo->messageList.findItem(QStringLiteral("r2")));
    QCOMPARE(m_convo->messageList.findItem(QStringLiteral("r3")), keep);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 1);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Thumbnail")).toInt(), 1);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Error")).toInt(), 0);
}

void tst_TovraMessage::deleteByMsgIdCases()
{
    TovraInbox *listed = newInbox(QStringLiteral("x1"));
    TovraInbox *other = newInbox(QStringLiteral("x2"));
    QVERIFY(listed->Save());
    QVERIFY(other->Save());

    // Unknown ids and ids written as SQL change nothing.
    TovraMessage::deleteByMsgID(QStringLiteral("unknown"));
    // One id closes a double-quoted literal and the next a single-quoted one. Both rows survive,
    // so the id is compared as a plain value whichever quotes a query would use.
    TovraMessage::deleteByMsgID(QStringLiteral("x\" OR \"1\"=\"1"));
    TovraMessage::deleteByMsgID(QStringLiteral("x' OR '1'='1"));
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 2);

    // Messages of the conversation not loaded: the row goes and the unread count falls.
    m_convo->unreadMessages = 2;
    m_convo->dirty = true;
    m_convo->Save();
    TovraMessage::deleteByMsgID(QStringLiteral("x2"));
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 1);
    QCOMPARE(m_convo->unreadMessages, 1);
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT unreadMessages FROM Tovra_Convo WHERE _id = ?"), { m_convo->id })
            .toInt(),
        1);

    // Loaded: the record leaves the list and its row goes.
    m_convo->messageList.addItem(listed->getMsgID(), listed);
    // Left in m_owned, the record would be deleted a second time by cleanup().
    m_owned.removeOne(listed); // handed to the reaper by the deletion
    QSignalSpy deletedSpy(&m_convo->messageList, &TovraNotifyList::deletedItem);
    TovraMessage::deleteByMsgID(QStringLiteral("x1"));
    QCOMPARE(deletedSpy.count(), 1);
    QVERIFY(listed->deleted);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 0);
    // The unread count falls on the path for messages not loaded; removing a listed record leaves
    // it at 1.
    QCOMPARE(m_convo->unreadMessages, 1);
}

void tst_TovraMessage::assignServerIdRekeys()
{
    TovraOutbox *out = newOutbox(QStringLiteral("T1"));
    QVERIFY(out->Save());
    // Listed under its temporary id, so the later checks can show that the entry moves to the
    // server id and does not stay under both.
    m_convo->messageList.addItem(out->getMsgID(), out);
    QCOMPARE(out->getMsgID(), QStringLiteral("T1"));
    QVERIFY(!out->isExpired()); // waiting for its server id
    out->assignServerID(QStringLiteral("S1"), 1700000200, 3000);
    QCOMPARE(out->getMsgID(), QStringLiteral("S1"));
    QVERIFY(out->tMsgID.isEmpty());
    // The lifetime counts from the server's time and not from the local one: 1700000200 + 3600 =
    // 1700003800.
    QCOMPARE(out->destructTime, 1700000200 + 3600);
    QCOMPARE(m_convo->messageList.findItem(QStringLiteral("S1")), out);
    QVERIFY(!m_convo->messageList.findItem(QStringLiteral("T1")));
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT msgID FROM Tovra_Message WHERE _id = ?"), { out->id })
                 .toString(),
        QStringLiteral("S1"));
    // A second server id changes nothing but the time.
    out->assignServerID(QStringLiteral("S2"), 1700000300, 0);
    // With the temporary id already cleared, the first server id is final.
    QCOMPARE(out->getMsgID(), QStringLiteral("S1"));
    QCOMPARE(out->timestamp, 1700000300);
}

void tst_TovraMessage::markRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("ttl");
    QTest::addColumn<int>("bor");
    // A 0 in this column becomes destructTime 0, no expiry, and not an expiry at the moment of
    // reading.
    QTest::addColumn<int>("destructOffset"); // relative to the read time; 0 = none
    QTest::addColumn<int>("networkMax");
    QTest::addColumn<int>("expectBor");
    QTest::addColumn<int>("expectTtl");
    QTest::addColumn<int>("expectDestructOffset");
    // With no bor of its own the message takes the network's 60, which also becomes its ttl and
    // sets the expiry 60 seconds after reading.
    QTest::newRow("network maximum applies") << 1000 << 0 << 0 << 0 << 60 << 60 << 60 << 60;
    // The ttl drops from 3600 to the bor of 30, but the expiry at 10 seconds comes before the 30
    // that the bor would give, so it stays.
    QTest::newRow("earlier expiry kept") << 1000 << 3600 << 30 << 10 << 0 << 30 << 30 << 10;
    // Here the bor is earlier, 30 against 100, so the expiry moves forward.
    QTest::newRow("burn moves expiry") << 6000 << 3600 << 30 << 100 << 0 << 30 << 30 << 30;
    QTest::newRow("bor above maximum") << 1000 << 0 << 120 << 0 << 60 << 60 << 60 << 60;
    QTest::newRow("no bor") << 1000 << 3600 << 0 << 100 << 0 << 0 << 3600 << 100;
    // A control message keeps its bor of 30, but reading starts no lifetime: ttl and expiry stay
    // 0.
    QTest::newRow("control message") << 4001 << 0 << 30 << 0 << 60 << 30 << 0 << 0;
}

void tst_TovraMessage::markRead()
{
    QFETCH(int, type);
    QFETCH(int, ttl);
    QFETCH(int, bor);
    QFETCH(int, destructOffset);
    QFETCH(int, networkMax);
    QFETCH(int, expectBor);
    QFETCH(int, expectTtl);
    QFETCH(int, expectDestructOffset);
    const qint32 readTime = 1700001000;
    m_fixture.maxBOR = networkMax;
    TovraInbox *m = newInbox(QStringLiteral("read"));
    m->type = type;
    m->ttl = ttl;
    m->bor = bor;
    m->destructTime = destructOffset ? readTime + destructOffset : 0;
    QVERIFY(m->Save());
    // Set to no cleanup so that a new expiry counts as earlier and has to appear in
    // nextCleanupTime.
    m_convo->nextCleanupTime = TovraConvo::kNoCleanup;
    m->markRead(readTime);
    QVERIFY(m->isRead);
    QCOMPARE(m->readTimestamp, readTime);
    QCOMPARE(m->bor, expectBor);
    QCOMPARE(m->ttl, expectTtl);
    QCOMPARE(m->destructTime, expectDestructOffset ? readTime + expectDestructOffset : 0);
    // Covers the cases where a bor sets or keeps an expiry on a text or file message. The rows
    // without one make no claim about the conversation's cleanup time.
    if (expectDestructOffset && expectBor > 0 && (type == 1000 || type == 6000))
        QCOMPARE(m_convo->nextCleanupTime.load(), readTime + expectDestructOffset);
    // A later read keeps the first read time.
    m->markRead(readTime + 50);
    // Otherwise reading again would push back the start of the lifetime, here from 1700001000 to
    // 1700001050.
    QCOMPARE(m->readTimestamp, readTime);
}

void tst_TovraMessage::cleanupTimes()
{
    TovraInbox *none = newInbox(QStringLiteral("c1"));
    none->ttl = 0;
    none->destructTime = 1700009999;
    // A ttl of 0 means no lifetime, so the destruct time set above is ignored.
    QCOMPARE(none->getCleanupTime(), 0);
    TovraInbox *unknown = newInbox(QStringLiteral("c2"));
    unknown->ttl = 60;
    unknown->destructTime = -1;
    // With a ttl but a destruct time of -1, the answer is one second after the timestamp,
    // 1700000001, and not the timestamp plus 60.
    QCOMPARE(unknown->getCleanupTime(), unknown->timestamp + 1);
    TovraOutbox *out = newOutbox(QStringLiteral("T9"));
    // No destruct time has been set yet, so it is worked out as 1700000100 + 3600 = 1700003700.
    QCOMPARE(out->getCleanupTime(), out->timestamp + 3600);

    QVERIFY(unknown->Save());
    // Listed, as a conversation's messages are: the list announces changes of its own records only.
    m_convo->messageList.addItem(unknown->getMsgID(), unknown);
    m_convo->nextCleanupTime = TovraConvo::kNoCleanup;
    QSignalSpy changed(&m_convo->messageList, &TovraNotifyList::changedItem);
    unknown->setCleanupTime(1700000500);
    QCOMPARE(unknown->destructTime, 1700000500);
    QCOMPARE(m_convo->nextCleanupTime.load(), 1700000500);
    QCOMPARE(changed.count(), 1);
    unknown->setCleanupTime(1700000900); // later: the conversation keeps the earlier time
    // nextCleanupTime holds the earliest cleanup due in the conversation. Moving it to 1700000900
    // could delay other messages that are due sooner.
    QCOMPARE(m_convo->nextCleanupTime.load(), 1700000500);
}

// Walks a message through the expiry states: 0 with destruct time -1, 1 with a real time, 2 after
// markExpired and 3 after removal. Times are offsets from the fixture's clock, so the result does
// not depend on when the test runs.
void tst_TovraMessage::expiry()
{
    TovraInbox *m = newInbox(QStringLiteral("e1"));
    m->ttl = 60;
    m->destructTime = qint32(m_fixture.clockNow) + 30;
    QCOMPARE(m->remainingSeconds(), 30);
    QCOMPARE(m->expiryState(), 1);
    QVERIFY(!m->isExpired());
    m->destructTime = qint32(m_fixture.clockNow) - 30;
    QCOMPARE(m->remainingSeconds(), 0); // never below 0
    QVERIFY(m->isExpired());
    // 0 means no expiry, not a time long past, so it must not be compared with the clock.
    m->destructTime = 0;
    QVERIFY(!m->isExpired());
    m->destructTime = -1;
    QCOMPARE(m->expiryState(), 0);
    m->destructTime = 1700000100;
    QVERIFY(m->Save());
    // Replaces the destruct time with the marker -3 in the row and keeps the old time in
    // expiredDestructTime. Code that reads the column must treat negative values as marks and not
    // as times.
    m->markExpired();
    QCOMPARE(m->expiryState(), 2);
    QCOMPARE(m->expiredDestructTime, 1700000100);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT destructTime FROM Tovra_Message WHERE _id = ?"), { m->id })
                 .toInt(),
        -3);
    m->remove(false);
    QCOMPARE(m->expiryState(), 3);
    // A removed message counts as expired even though its destruct time no longer holds a real
    // time.
    QVERIFY(m->isExpired());
}

QTEST_GUILESS_MAIN(tst_TovraMessage)
#include "tst_TovraMessage.moc"
