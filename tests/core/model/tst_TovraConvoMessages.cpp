// A conversation's messages on an encrypted database: loading them, folding new ones in, read
// marks, expiry, deletion with the messages' rows and local file copies, and the room control-event
// log.
//
// The runtime is started once with stand-ins for the file transfer and database services, so that
// the removal of local file copies and the mark-read job can be observed where the records call
// them.

#include "ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDispatch.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraError.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

// Stand-ins of the services the records reach through the runtime.
class TovraFileTransferService
{
};
class TovraDatabaseService
{
};

namespace {

class FileTransferStandIn : public TovraFileTransferApi
{
public:
    TovraFileTransferService *fileTransferService() override { return &m_service; }
    bool login(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    bool logout() override { return false; }
    bool scheduleUpload(
        TovraCore::TovraConvo *, const QString &, const TovraCore::FileInfo &) override
    {
        return false;
    }
    bool scheduleDownload(const QString &, const QByteArray &, const QString &, bool, bool) override
    {
        return false;
    }
    bool command(int command, const QString &guid) override;

private:
    TovraFileTransferService m_service;
};

class DatabaseStandIn : public TovraDatabaseApi
{
public:
    TovraDatabaseService *databaseService() override { return &m_service; }
    // The database thread's job, run at once.
    bool markReadMessages(TovraCore::TovraConvo *convo, bool local) override;
    bool connectClock(TovraAppClockWorker *) override { return false; }

private:
    TovraDatabaseService m_service;
};

} // namespace

using TovraCore::DbMsgEvent;
using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraUser;

namespace {

QStringList s_fileCommands; // "<command>:<guid>"

bool FileTransferStandIn::command(int command, const QString &guid)
{
    s_fileCommands.append(QString::number(command) + QLatin1Char(':') + guid);
    return true;
}

bool DatabaseStandIn::markReadMessages(TovraConvo *convo, bool local)
{
    convo->markReadMessages(local);
    return true;
}

constexpr qint32 kNow = 1700000000;

QByteArray callBody(const QString &kind, int status)
{
    MessageBody body;
    MessageBody_CallMessage *call = body.mutable_callmessage();
    if (kind == QLatin1String("start"))
        call->mutable_startinfo()->set_eventid("e");
    else if (kind == QLatin1String("summary") && status >= 0)
        call->mutable_summary()->set_status(MessageBody_CallMessage_CallStatus(status));
    else if (kind == QLatin1String("summary"))
        call->mutable_summary()->set_msgid("m");
    else if (kind == QLatin1String("ring"))
        call->mutable_synccall()->set_msgid("m");
    else
        body.mutable_text()->set_text("not a call");
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

QByteArray fileBody(const QString &guid, bool screenshot)
{
    MessageBody body;
    MessageBody_File *file = body.mutable_file();
    file->mutable_filemetadata()->set_name("picture.png");
    file->mutable_filemetadata()->set_guid(guid.toStdString());
    file->mutable_filemetadata()->set_key("0123456789abcdef0123456789abcdef");
    if (screenshot)
        file->mutable_imagemetadata()->mutable_screenshotmeta();
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

int count(const QString &sql, const QVariantList &values = {})
{
    return ModelTest::scalar(sql, values).toInt();
}

} // namespace

class tst_TovraConvoMessages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void getMessagesLoadsInDisplayOrder();
    void getMessagesOnceAndOnFailure();
    void incomingMessagesMoveMarksAndCount();
    void callMessagesCountWhenStarting_data();
    void callMessagesCountWhenStarting();
    void outgoingMessageSettings_data();
    void outgoingMessageSettings();
    void networkMaximumLifetime();
    void messageOfAnotherConversationIsLeft();
    void oneToOneFoldsFirstMessage();
    void markReadMessagesAtTheMark_data();
    void markReadMessagesAtTheMark();
    void markAllReadThroughTheJob();
    void processExpirations();
    void processExpirationsOnDatabaseThread();
    void deleteRemovesRowsAndFileCopies();
    void roomEventLogFollowsConversation();

private:
    TovraUser *contact(const QString &name);
    TovraInbox *inbox(TovraConvo *convo, const QString &msgId, qint32 timestamp, qint32 usec,
        qint32 type = 1000, TovraUser *sender = nullptr);
    TovraOutbox *outbox(TovraConvo *convo, const QString &tmpId, qint32 timestamp, qint32 usec,
        qint32 ttl = 0, qint32 bor = 0, qint32 type = 1000);
    TovraConvo *group(const QString &vGroupID);

    ModelTest::Fixture m_fixture;
    QTemporaryDir m_runtimeRoot;
    QList<TovraMessage *> m_unlisted; // records the test deletes itself
    TovraUser *m_dan = nullptr;
};

void tst_TovraConvoMessages::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    // Only the two services the records reach; the runtime makes nothing else.
    TovraLayerRuntimeHost &runtime = TovraLayerHosts::shared().runtime;
    runtime.on_createFileTransferService = [] { return new FileTransferStandIn; };
    runtime.on_createDatabaseService = [] { return new DatabaseStandIn; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createEnvironmentMgr = [] { return nullptr; };
    runtime.on_setProductType = [](int) {};
    static QByteArray program("tst_TovraConvoMessages");
    static char *argv[] = { program.data(), nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://srv.example.test/117/src"), QString(), true, 0,
        m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
}

void tst_TovraConvoMessages::cleanupTestCase()
{
    runtimeShutdown();
    m_fixture.tearDown();
}

void tst_TovraConvoMessages::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_fixture.clockNow = kNow;
    m_fixture.maxTTL = 0;
    m_fixture.maxBOR = 0;
    s_fileCommands.clear();
    m_dan = contact(QStringLiteral("daniel"));
    QVERIFY(m_dan);
}

void tst_TovraConvoMessages::cleanup()
{
    qDeleteAll(m_unlisted);
    m_unlisted.clear();
    // The lists hand conversations (with their listed messages) to the delayed reaping.
    m_fixture.closeDatabase();
}

TovraUser *tst_TovraConvoMessages::contact(const QString &name)
{
    int status = 0;
    return TovraUser::createUserWithUsername(name, &status);
}

TovraInbox *tst_TovraConvoMessages::inbox(TovraConvo *convo, const QString &msgId, qint32 timestamp,
    qint32 usec, qint32 type, TovraUser *sender)
{
    TovraUser *from = sender ? sender : m_dan;
    auto *m = new TovraInbox(TovraMessage::Downloaded, true, msgId, convo->vGroupID, type, 0,
        timestamp, usec, QStringLiteral("app-hash"), from->userIDHash, 0);
    m->convo = convo;
    m->ttl = 0;
    m->destructTime = 0;
    m->bodyText = QStringLiteral("text of ") + msgId;
    return m;
}

TovraOutbox *tst_TovraConvoMessages::outbox(TovraConvo *convo, const QString &tmpId,
    qint32 timestamp, qint32 usec, qint32 ttl, qint32 bor, qint32 type)
{
    auto *m = new TovraOutbox(TovraMessage::Unsent, timestamp, usec, type, QByteArray("key"), tmpId,
        ttl, bor, QStringLiteral("self-hash"), QStringLiteral("self-app"), 0);
    m->convo = convo;
    m->vGroupID = convo->vGroupID;
    return m;
}

TovraConvo *tst_TovraConvoMessages::group(const QString &vGroupID)
{
    auto *convo = new TovraConvo(vGroupID, QString(), { m_dan }, 3600, TovraConvo::Group, true, 0);
    return convo->id == -1 ? nullptr : convo;
}

void tst_TovraConvoMessages::getMessagesLoadsInDisplayOrder()
{
    TovraConvo *convo = group(QStringLiteral("Gload"));
    TovraConvo *other = group(QStringLiteral("Gother"));
    QVERIFY(convo && other);
    {
        // Stored, not listed: what a previous run of the program left.
        TovraInbox *late = inbox(convo, QStringLiteral("late"), kNow + 100, 2000);
        late->ttl = 600;
        late->destructTime = kNow + 700;
        TovraOutbox *sending = outbox(convo, QStringLiteral("T-sending"), kNow + 100, 1000, 300);
        TovraInbox *early = inbox(convo, QStringLiteral("early"), kNow + 99, 5000);
        // Its row names this conversation, its vGroupID another one.
        TovraInbox *stray = inbox(convo, QStringLiteral("stray"), kNow + 50, 0);
        stray->vGroupID = other->vGroupID;
        for (TovraMessage *m : QList<TovraMessage *> { late, sending, early, stray }) {
            QVERIFY(m->Save());
            m_unlisted.append(m);
        }
    }
    QVERIFY(ModelTest::exec(
        QStringLiteral("INSERT INTO Tovra_Message (msgID, vGroupID, class, convo, timestamp) "
                       "VALUES ('odd', ?, 7, ?, 1)"),
        { convo->vGroupID, convo->id }));

    QSignalSpy added(&convo->messageList, &TovraNotifyList::addedItem);
    QVERIFY(convo->getMessages());
    QVERIFY(convo->messagesLoaded);
    QStringList order;
    for (const QList<QVariant> &signal : qAsConst(added))
        order.append(
            static_cast<TovraMessage *>(signal.at(0).value<TovraDBObject *>())->getMsgID());
    QCOMPARE(order,
        (QStringList {
            QStringLiteral("early"), QStringLiteral("T-sending"), QStringLiteral("late") }));
    QCOMPARE(convo->messageList.count(), 3);

    TovraMessage *sending = convo->findMessage(QStringLiteral("T-sending"));
    QVERIFY(sending && !sending->isInbox());
    QCOMPARE(sending->state, qint32(TovraMessage::SendError));
    QVERIFY(sending->dirty);
    TovraMessage *late = convo->findMessage(QStringLiteral("late"));
    QVERIFY(late && late->isInbox());
    QCOMPARE(late->getSenderUser(), m_dan);
    QCOMPARE(late->convo, convo);
    // The earliest positive cleanup time: the outbox's expiry before the inbox's.
    QCOMPARE(convo->nextCleanupTime.load(), kNow + 100 + 300);
    // The stray row is deleted, the row of an unknown class left alone.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE msgID = 'stray'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE msgID = 'odd'")), 1);
    QVERIFY(!other->findMessage(QStringLiteral("stray")));
}

void tst_TovraConvoMessages::getMessagesOnceAndOnFailure()
{
    TovraConvo *convo = group(QStringLiteral("Gonce"));
    QVERIFY(convo);
    QVERIFY(convo->getMessages());
    QVERIFY(convo->messagesLoaded);
    QCOMPARE(convo->nextCleanupTime.load(), TovraConvo::kNoCleanup);

    // A list that holds messages is not read again.
    TovraInbox *stored = inbox(convo, QStringLiteral("stored"), kNow, 0);
    QVERIFY(stored->Save());
    m_unlisted.append(stored);
    TovraInbox *listed = inbox(convo, QStringLiteral("listed"), kNow, 1000);
    convo->messageList.addItem(listed->getMsgID(), listed);
    convo->messagesLoaded = false;
    QVERIFY(convo->getMessages());
    QVERIFY(convo->messagesLoaded);
    QCOMPARE(convo->messageList.count(), 1);

    // A query that cannot run: false, and a later call tries again.
    TovraConvo *broken = group(QStringLiteral("Gbroken"));
    QVERIFY(
        ModelTest::exec(QStringLiteral("ALTER TABLE Tovra_Message RENAME TO Tovra_Message_away")));
    QVERIFY(!broken->getMessages());
    QVERIFY(!broken->messagesLoaded);
    QVERIFY(
        ModelTest::exec(QStringLiteral("ALTER TABLE Tovra_Message_away RENAME TO Tovra_Message")));
    QVERIFY(broken->getMessages());
    QVERIFY(broken->messagesLoaded);
}

void tst_TovraConvoMessages::incomingMessagesMoveMarksAndCount()
{
    TovraUser *eva = contact(QStringLiteral("eva"));
    TovraConvo *convo = group(QStringLiteral("Gfold"));
    QVERIFY(convo && eva);
    convo->lastReadTimestamp = qint64(kNow) * 1000000 + 500;
    convo->lastViewTimestamp = kNow + 40;
    convo->shouldDisplayInConvoList = false;
    QSignalSpy changed(TovraConvo::getConvoList(), &TovraNotifyList::changedItem);

    // At the read mark: not unread, read at the time the user read.
    TovraInbox *atMark = inbox(convo, QStringLiteral("at-mark"), kNow, 500);
    convo->updateFromMessage(atMark);
    QCOMPARE(convo->unreadMessages, 0);
    QVERIFY(atMark->isRead);
    QCOMPARE(atMark->readTimestamp, kNow + 40);
    QVERIFY(convo->shouldDisplayInConvoList);

    TovraInbox *first = inbox(convo, QStringLiteral("first"), kNow + 10, 1000, 1000, m_dan);
    convo->updateFromMessage(first);
    TovraInbox *second = inbox(convo, QStringLiteral("second"), kNow + 10, 2000, 1000, eva);
    convo->updateFromMessage(second);
    const qint64 secondAt = qint64(kNow + 10) * 1000000 + 2000;
    QCOMPARE(convo->unreadMessages, 2);
    QCOMPARE(convo->lastInboxTimestamp, secondAt);
    QCOMPARE(convo->lastUser, eva);
    QCOMPARE(convo->lastTimestamp, secondAt);
    QCOMPARE(convo->lastSortingTimestamp, secondAt);
    QVERIFY(!first->isRead);
    QCOMPARE(convo->findMessage(QStringLiteral("second")), second);
    QCOMPARE(
        count(QStringLiteral("SELECT convo FROM Tovra_Message WHERE msgID = 'second'")), convo->id);
    QCOMPARE(count(QStringLiteral("SELECT unreadMessages FROM Tovra_Convo WHERE _id = ?"),
                 { convo->id }),
        2);
    QVERIFY(changed.count() >= 3);

    // A control message moves the newest position, not the sorting one, and is read at once.
    TovraInbox *control = inbox(convo, QStringLiteral("control"), kNow + 20, 0, 4002);
    convo->updateFromMessage(control);
    QCOMPARE(convo->lastTimestamp, qint64(kNow + 20) * 1000000);
    QCOMPARE(convo->lastSortingTimestamp, secondAt);
    QCOMPARE(convo->lastInboxTimestamp, qint64(kNow + 20) * 1000000);
    QVERIFY(control->isRead);
    QCOMPARE(control->readTimestamp, kNow + 20);
    QCOMPARE(convo->unreadMessages, 2);

    // An older message moves no mark but counts.
    TovraInbox *older = inbox(convo, QStringLiteral("older"), kNow + 5, 0);
    convo->updateFromMessage(older);
    QCOMPARE(convo->lastInboxTimestamp, qint64(kNow + 20) * 1000000);
    QCOMPARE(convo->unreadMessages, 3);
}

void tst_TovraConvoMessages::callMessagesCountWhenStarting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("unread");
    QTest::newRow("call start") << "start" << -1 << 1;
    QTest::newRow("summary START") << "summary" << 0 << 1;
    QTest::newRow("summary COMPLETED") << "summary" << 1 << 0;
    QTest::newRow("summary MISSED") << "summary" << 2 << 0;
    QTest::newRow("summary CANCELED") << "summary" << 3 << 0;
    QTest::newRow("summary without status") << "summary" << -1 << 0;
    QTest::newRow("silent ring") << "ring" << -1 << 0;
    QTest::newRow("not a call body") << "text" << -1 << 0;
}

void tst_TovraConvoMessages::callMessagesCountWhenStarting()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(int, unread);
    TovraConvo *convo = group(QStringLiteral("Gcall"));
    QVERIFY(convo);
    TovraInbox *call = inbox(convo, QStringLiteral("call"), kNow + 1, 0, 7000);
    call->bodyData = callBody(kind, status);
    call->parseBody(false);
    convo->updateFromMessage(call);
    QCOMPARE(convo->unreadMessages, unread);
    QCOMPARE(convo->lastInboxTimestamp, qint64(kNow + 1) * 1000000);
}

void tst_TovraConvoMessages::outgoingMessageSettings_data()
{
    QTest::addColumn<int>("convoType");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("screenshot");
    QTest::addColumn<bool>("adopted");
    QTest::newRow("one-to-one text") << int(TovraConvo::OneToOne) << 1000 << false << true;
    QTest::newRow("group file") << int(TovraConvo::Group) << 6000 << false << true;
    QTest::newRow("room text") << int(TovraConvo::Room) << 1000 << false << false;
    QTest::newRow("one-to-one screenshot notice")
        << int(TovraConvo::OneToOne) << 6000 << true << false;
    QTest::newRow("group call") << int(TovraConvo::Group) << 7000 << false << false;
}

void tst_TovraConvoMessages::outgoingMessageSettings()
{
    QFETCH(int, convoType);
    QFETCH(int, type);
    QFETCH(bool, screenshot);
    QFETCH(bool, adopted);
    const QString vgid = convoType == TovraConvo::OneToOne
        ? TovraConvo::computeVGroupID({ m_dan }, TovraConvo::OneToOne)
        : QStringLiteral("S%1").arg(QTest::currentDataTag());
    auto *convo
        = new TovraConvo(vgid, QStringLiteral("Title"), { m_dan }, 86400, convoType, true, 0);
    QVERIFY(convo->id != -1);
    TovraOutbox *out = outbox(convo, QStringLiteral("T-out"), kNow + 5, 1000, 3600, 30, type);
    if (type == 6000) {
        out->bodyData = fileBody(QStringLiteral("g-out"), screenshot);
        out->parseBody(false);
    }
    convo->updateFromMessage(out);
    QCOMPARE(convo->destructTime, adopted ? 3600 : 86400);
    QCOMPARE(convo->bor, adopted ? 30 : 0);
    QCOMPARE(
        count(QStringLiteral("SELECT destructTime FROM Tovra_Convo WHERE _id = ?"), { convo->id }),
        adopted ? 3600 : 86400);
    // Outgoing: never unread, read when written, listed under its temporary id, stored.
    QCOMPARE(convo->unreadMessages, 0);
    QVERIFY(out->isRead);
    QCOMPARE(convo->findMessage(QStringLiteral("T-out")), out);
    QVERIFY(out->id != -1);
    QCOMPARE(convo->lastTimestamp, qint64(kNow + 5) * 1000000 + 1000);
}

void tst_TovraConvoMessages::networkMaximumLifetime()
{
    TovraConvo *convo = group(QStringLiteral("Gmax"));
    QVERIFY(convo);
    m_fixture.maxTTL = 600;
    TovraInbox *noLifetime = inbox(convo, QStringLiteral("no-ttl"), kNow, 0);
    convo->updateFromMessage(noLifetime);
    QCOMPARE(noLifetime->destructTime, kNow + 600);
    QCOMPARE(
        convo->nextCleanupTime.load(), TovraConvo::kNoCleanup); // ttl 0: no cleanup time of its own

    TovraInbox *within = inbox(convo, QStringLiteral("within"), kNow, 1000);
    within->ttl = 300;
    within->destructTime = kNow + 300;
    convo->updateFromMessage(within);
    QCOMPARE(within->destructTime, kNow + 300);
    QCOMPARE(convo->nextCleanupTime.load(), kNow + 300);

    TovraInbox *beyond = inbox(convo, QStringLiteral("beyond"), kNow, 2000);
    beyond->ttl = 7200;
    beyond->destructTime = kNow + 7200;
    convo->updateFromMessage(beyond);
    QCOMPARE(beyond->destructTime, kNow + 600);
}

void tst_TovraConvoMessages::messageOfAnotherConversationIsLeft()
{
    TovraConvo *convo = group(QStringLiteral("Gmine"));
    TovraConvo *other = group(QStringLiteral("Gtheirs"));
    QVERIFY(convo && other);
    TovraInbox *theirs = inbox(other, QStringLiteral("theirs"), kNow + 9, 0);
    m_unlisted.append(theirs);
    const qint64 before = convo->lastTimestamp;
    convo->updateFromMessage(theirs);
    QCOMPARE(convo->lastTimestamp, before);
    QCOMPARE(convo->unreadMessages, 0);
    QCOMPARE(theirs->convo, other);
    QVERIFY(!convo->findMessage(QStringLiteral("theirs")));
    QVERIFY(!other->findMessage(QStringLiteral("theirs")));
}

void tst_TovraConvoMessages::oneToOneFoldsFirstMessage()
{
    const QString vgid = TovraConvo::computeVGroupID({ m_dan }, TovraConvo::OneToOne);
    auto *first = new TovraInbox(TovraMessage::Downloaded, true, QStringLiteral("hello"), vgid,
        1000, 0, kNow + 3, 0, QStringLiteral("app-hash"), m_dan->userIDHash, 0);
    first->destructTime = 0;
    auto *convo = new TovraConvo(vgid, first, { m_dan }, TovraConvo::OneToOne, true);
    QVERIFY(convo->id != -1);
    QCOMPARE(first->convo, convo);
    QCOMPARE(convo->findMessage(QStringLiteral("hello")), first);
    QCOMPARE(convo->unreadMessages, 1);
    QCOMPARE(convo->lastUser, m_dan);
    QCOMPARE(convo->lastInboxTimestamp, qint64(kNow + 3) * 1000000);
    // The message's row names the conversation's row, so it loads again.
    QCOMPARE(
        count(QStringLiteral("SELECT convo FROM Tovra_Message WHERE msgID = 'hello'")), convo->id);
    QCOMPARE(count(QStringLiteral("SELECT unreadMessages FROM Tovra_Convo WHERE _id = ?"),
                 { convo->id }),
        1);
    convo->messageList.clear();
    m_unlisted.append(first);
    QVERIFY(convo->getMessages());
    QCOMPARE(convo->messageList.count(), 1);
}

void tst_TovraConvoMessages::markReadMessagesAtTheMark_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("unreadAfter");
    QTest::newRow("this device") << true << 1;
    QTest::newRow("another device") << false << 3;
}

void tst_TovraConvoMessages::markReadMessagesAtTheMark()
{
    QFETCH(bool, local);
    QFETCH(int, unreadAfter);
    TovraConvo *convo = group(QStringLiteral("Gmark"));
    QVERIFY(convo);
    TovraInbox *before = inbox(convo, QStringLiteral("before"), kNow, 999);
    before->bor = 30;
    TovraInbox *at = inbox(convo, QStringLiteral("at"), kNow, 1000);
    TovraInbox *after = inbox(convo, QStringLiteral("after"), kNow, 1001);
    TovraInbox *readAlready = inbox(convo, QStringLiteral("read"), kNow, 10);
    TovraOutbox *mine = outbox(convo, QStringLiteral("T-mine"), kNow, 5);
    for (TovraMessage *m : QList<TovraMessage *> { before, at, after, mine })
        convo->updateFromMessage(m);
    readAlready->isRead = true;
    readAlready->readTimestamp = kNow - 100;
    convo->updateFromMessage(readAlready);
    QCOMPARE(convo->unreadMessages, 3);
    convo->readMarksChanged = false;

    convo->lastReadTimestamp = qint64(kNow) * 1000000 + 1000;
    convo->lastViewTimestamp = kNow + 60;
    convo->markReadMessages(local);
    QVERIFY(before->isRead && at->isRead);
    QVERIFY(!after->isRead);
    QCOMPARE(before->readTimestamp, kNow + 60);
    QCOMPARE(readAlready->readTimestamp, kNow - 100);
    // Burn-on-read starts at the view time.
    QCOMPARE(before->destructTime, kNow + 60 + 30);
    QCOMPARE(convo->unreadMessages, unreadAfter);
    QVERIFY(convo->readMarksChanged);
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE isRead = 1 AND convo = ?"),
            { convo->id }),
        4); // before, at, the one read already and the outgoing one
    QCOMPARE(count(QStringLiteral("SELECT destructTime FROM Tovra_Message WHERE msgID = 'before'")),
        kNow + 90);
    QCOMPARE(count(QStringLiteral("SELECT unreadMessages FROM Tovra_Convo WHERE _id = ?"),
                 { convo->id }),
        unreadAfter);

    // Nothing left to mark: no new read marks, the conversation is still saved.
    convo->readMarksChanged = false;
    convo->markReadMessages(local);
    QVERIFY(!convo->readMarksChanged);
}

void tst_TovraConvoMessages::markAllReadThroughTheJob()
{
    TovraConvo *convo = group(QStringLiteral("Gall"));
    QVERIFY(convo);
    TovraInbox *a = inbox(convo, QStringLiteral("a"), kNow, 1);
    TovraInbox *b = inbox(convo, QStringLiteral("b"), kNow + 1, 1);
    convo->updateFromMessage(a);
    convo->updateFromMessage(b);
    QCOMPARE(convo->unreadMessages, 2);
    // The job runs on the database thread; the stand-in runs it at once.
    QVERIFY(convo->markAllRead());
    QVERIFY(a->isRead && b->isRead);
    QCOMPARE(convo->unreadMessages, 0); // not below zero
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE isRead = 1")), 2);

    // Up to a position: the job lowers the count one message at a time.
    TovraInbox *c = inbox(convo, QStringLiteral("c"), kNow + 2, 1);
    TovraInbox *d = inbox(convo, QStringLiteral("d"), kNow + 3, 1);
    convo->updateFromMessage(c);
    convo->updateFromMessage(d);
    QCOMPARE(convo->unreadMessages, 2);
    QVERIFY(convo->markReadUpTo(c->position()));
    QVERIFY(c->isRead);
    QVERIFY(!d->isRead);
    QCOMPARE(convo->unreadMessages, 1);
}

void tst_TovraConvoMessages::processExpirations()
{
    TovraConvo *convo = group(QStringLiteral("Gexpire"));
    QVERIFY(convo);
    auto make = [&](const QString &id, qint32 ttl, qint32 destructTime, bool read) {
        TovraInbox *m = inbox(convo, id, kNow - 1000, 0);
        m->ttl = ttl;
        m->destructTime = destructTime;
        m->isRead = read;
        QVERIFY(m->Save());
        convo->messageList.addItem(id, m);
    };
    make(QStringLiteral("no-ttl"), 0, kNow - 10, false);
    make(QStringLiteral("expired-unread"), 10, kNow - 10, false);
    make(QStringLiteral("expired-read"), 10, kNow - 10, true);
    make(QStringLiteral("marked"), 10, TovraMessage::kExpired, true);
    make(QStringLiteral("unknown"), 0, TovraMessage::kExpiryUnknown, false);
    make(QStringLiteral("future"), 600, kNow + 600, false);
    TovraInbox *stub = inbox(convo, QStringLiteral("stub"), kNow - 1000, 0);
    stub->state = TovraMessage::Undownloaded;
    stub->destructTime = TovraMessage::kExpiryUnknown;
    convo->messageList.addItem(stub->getMsgID(), stub);
    TovraOutbox *sentExpired = outbox(convo, QStringLiteral("T-sent"), kNow - 1000, 0);
    sentExpired->state = TovraMessage::Sent;
    sentExpired->msgID = QStringLiteral("sent-expired");
    sentExpired->tMsgID.clear();
    sentExpired->destructTime = kNow - 5;
    QVERIFY(sentExpired->Save());
    convo->messageList.addItem(sentExpired->getMsgID(), sentExpired);
    TovraOutbox *unsent = outbox(convo, QStringLiteral("T-unsent"), kNow - 1000, 0);
    unsent->destructTime = 0;
    convo->messageList.addItem(unsent->getMsgID(), unsent);
    convo->unreadMessages = 3;

    QSignalSpy expired(tovraDispatch(), &TovraCore::TovraDispatch::signalMessageExpired);
    QSignalSpy removed(&convo->messageList, &TovraNotifyList::deletedItem);
    const int reaping = TovraDBObject::pendingReapCount();
    convo->processExpirations();

    QStringList expiredIds;
    for (const QList<QVariant> &signal : qAsConst(expired))
        expiredIds.append(signal.at(0).toString());
    expiredIds.sort();
    QCOMPARE(expiredIds,
        (QStringList { QStringLiteral("expired-read"), QStringLiteral("expired-unread"),
            QStringLiteral("marked"), QStringLiteral("sent-expired") }));
    QStringList remaining = convo->messageList.getKeys();
    QCOMPARE(remaining,
        (QStringList { QStringLiteral("T-unsent"), QStringLiteral("future"),
            QStringLiteral("no-ttl"), QStringLiteral("stub") }));
    QCOMPARE(removed.count(), 5); // four expired, the one whose expiry is not known
    QCOMPARE(TovraDBObject::pendingReapCount(), reaping + 5);
    QCOMPARE(convo->unreadMessages, 2); // only the unread one counted
    QCOMPARE(count(QStringLiteral("SELECT unreadMessages FROM Tovra_Convo WHERE _id = ?"),
                 { convo->id }),
        2);
    // Expired rows are gone; the row of the message whose expiry is not known stays for the next
    // load.
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE msgID IN ('expired-unread', "
                             "'expired-read', 'marked', 'sent-expired')")),
        0);
    QCOMPARE(
        count(QStringLiteral(
            "SELECT COUNT(*) FROM Tovra_Message WHERE msgID IN ('unknown', 'no-ttl', 'future')")),
        3);
    QCOMPARE(convo->nextCleanupTime.load(), kNow + 600);

    // Later, nothing with a cleanup time is left.
    m_fixture.clockNow = kNow + 601;
    convo->processExpirations();
    QVERIFY(!convo->findMessage(QStringLiteral("future")));
    QCOMPARE(convo->unreadMessages, 1);
    QCOMPARE(convo->nextCleanupTime.load(), TovraConvo::kNoCleanup);
}

void tst_TovraConvoMessages::processExpirationsOnDatabaseThread()
{
    // Two conversations expiring on two threads at once, as the database thread and a second
    // caller would: each ends with its own messages expired and its own count.
    TovraConvo *one = group(QStringLiteral("Gthread1"));
    TovraConvo *two = group(QStringLiteral("Gthread2"));
    QVERIFY(one && two);
    for (TovraConvo *convo : { one, two }) {
        for (int i = 0; i < 50; ++i) {
            TovraInbox *m = inbox(convo, convo->vGroupID + QString::number(i), kNow - 100, i);
            m->ttl = 10;
            m->destructTime = i % 2 ? kNow - 1 : kNow + 100;
            QVERIFY(m->Save());
            convo->messageList.addItem(m->getMsgID(), m);
        }
        convo->unreadMessages = 50;
    }
    QScopedPointer<QThread> first(QThread::create([one] { one->processExpirations(); }));
    QScopedPointer<QThread> second(QThread::create([two] { two->processExpirations(); }));
    first->start();
    second->start();
    QVERIFY(first->wait(30000));
    QVERIFY(second->wait(30000));
    for (TovraConvo *convo : { one, two }) {
        QCOMPARE(convo->messageList.count(), 25);
        QCOMPARE(convo->unreadMessages, 25);
        QCOMPARE(convo->nextCleanupTime.load(), kNow + 100);
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")), 50);
}

void tst_TovraConvoMessages::deleteRemovesRowsAndFileCopies()
{
    TovraConvo *convo = group(QStringLiteral("Gdelete"));
    TovraConvo *kept = group(QStringLiteral("Gkept"));
    QVERIFY(convo && kept);
    TovraInbox *text = inbox(convo, QStringLiteral("text"), kNow, 1);
    TovraInbox *file = inbox(convo, QStringLiteral("file"), kNow, 2, 6000);
    file->bodyData = fileBody(QStringLiteral("g-listed"), false);
    file->parseBody(false);
    convo->updateFromMessage(text);
    convo->updateFromMessage(file);
    // Marked deleted without its row going.
    TovraInbox *half = inbox(convo, QStringLiteral("half"), kNow, 3);
    convo->updateFromMessage(half);
    half->remove(false);
    {
        // Stored, never loaded: a file message of the conversation.
        TovraInbox *unloaded = inbox(convo, QStringLiteral("unloaded"), kNow, 4, 6000);
        unloaded->bodyData = fileBody(QStringLiteral("g-unloaded"), false);
        QVERIFY(unloaded->Save());
        m_unlisted.append(unloaded);
    }
    TovraInbox *other = inbox(kept, QStringLiteral("other"), kNow, 5);
    kept->updateFromMessage(other);
    for (TovraMessage *m : QList<TovraMessage *> { text, other })
        QVERIFY(ModelTest::exec(
            QStringLiteral(
                "INSERT INTO Tovra_Thumbnail (msgRef, thumbId, imgBlob) VALUES (?, 1, x'00')"),
            { m->id }));
    auto *error = new TovraCore::TovraError;
    error->set(5, QStringLiteral("failed"), text, nullptr, QString());
    delete error;

    QSignalSpy convoDeleted(TovraConvo::getConvoList(), &TovraNotifyList::deletedItem);
    QSignalSpy messageDeleted(&convo->messageList, &TovraNotifyList::deletedItem);
    const int reaping = TovraDBObject::pendingReapCount();
    convo->deleteFromDatabase(4, false);

    QVERIFY(convo->deleted);
    QCOMPARE(convoDeleted.count(), 1);
    QCOMPARE(messageDeleted.count(), 0); // emptied without signals
    QCOMPARE(convo->messageList.count(), 0);
    QVERIFY(text->deleted && file->deleted);
    QCOMPARE(TovraDBObject::pendingReapCount(), reaping + 3);
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE convo = ?"), { convo->id }),
        0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Thumbnail")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Error")), 0);
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM Tovra_Convo WHERE _id = ?"), { convo->id }), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_ConvoUser WHERE convo = ?"),
                 { convo->id }),
        0);
    s_fileCommands.sort();
    QCOMPARE(s_fileCommands,
        (QStringList { QStringLiteral("4:g-listed"), QStringLiteral("4:g-unloaded") }));
    QCOMPARE(kept->findMessage(QStringLiteral("other")), other);
    convo->reap();
}

void tst_TovraConvoMessages::roomEventLogFollowsConversation()
{
    auto *room = new TovraConvo(QStringLiteral("Slog"), QStringLiteral("Plans"), { m_dan }, 3600,
        TovraConvo::Room, true, 0);
    QVERIFY(room->id != -1);
    QVERIFY(!room->syncLog.hasMsgEvents());
    QSignalSpy changed(TovraConvo::getConvoList(), &TovraNotifyList::changedItem);
    const QString key(32, QLatin1Char('k'));
    auto *create = new DbMsgEvent(QString(32, QLatin1Char('c')), key.toLatin1(),
        QString(32, QLatin1Char('u')), QString(32, QLatin1Char('a')), 4001, 1, kNow);
    QVERIFY(room->addMsgEvent(create));
    QCOMPARE(changed.count(), 1); // the room has become synchronized
    auto *leave = new DbMsgEvent(QString(32, QLatin1Char('l')), key.toLatin1(),
        QString(32, QLatin1Char('u')), QString(32, QLatin1Char('a')), 4003, 3, kNow + 1);
    QVERIFY(room->addMsgEvent(leave));
    QCOMPARE(changed.count(), 1);
    DbMsgEvent older(QString(32, QLatin1Char('o')), key.toLatin1(), QString(32, QLatin1Char('u')),
        QString(32, QLatin1Char('a')), 4001, 1, kNow - 1);
    QVERIFY(!room->addMsgEvent(&older));

    // Saved and loaded with the conversation.
    room->dirty = true;
    room->Save();
    {
        TovraConvo loaded(room->id);
        QCOMPARE(loaded.syncLog.eventCount(), 2);
        QCOMPARE(loaded.syncLog.authoritativeTimestamp(), kNow);
    }
    room->deleteFromDatabase(2, true);
    room->reap();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tovra_SyncMsgEvents")), 0);

    // A one-to-one passes events on without announcing.
    const QString vgid = TovraConvo::computeVGroupID({ m_dan }, TovraConvo::OneToOne);
    auto *one = new TovraConvo(vgid, QString(), { m_dan }, 3600, TovraConvo::OneToOne, true, 0);
    const int before = changed.count();
    auto *settings = new DbMsgEvent(QString(32, QLatin1Char('s')), key.toLatin1(),
        QString(32, QLatin1Char('u')), QString(32, QLatin1Char('a')), 4004, 4, kNow);
    QVERIFY(!one->addMsgEvent(settings)); // edit-settings only for rooms
    delete settings;
    QCOMPARE(changed.count(), before);
}

QTEST_GUILESS_MAIN(tst_TovraConvoMessages)
#include "tst_TovraConvoMessages.moc"
