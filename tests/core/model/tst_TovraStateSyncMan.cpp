// Message state sync at sign-in: deleting the listed messages, posting the open acknowledgements of
// flagged messages, and what an acknowledgement reply changes.

#include "ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraStateSyncMan.h"
#include "core/model/TovraUser.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QJsonObject>
#include <QtTest>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraStateSyncMan;
using TovraCore::TovraUser;

namespace {

// One call of the acknowledgement hook, kept so that a test can look at what was posted after
// syncMessageStates() has returned.
struct Posted
{
    QString msgID;
    QString text;
    QString vGroupID;
};

// Reads the stored row and not the object, so a test can tell whether a change of needsSync also
// reached the database.
bool flaggedInDatabase(const QString &msgID)
{
    return ModelTest::scalar(
               QStringLiteral("SELECT needsSync FROM Tovra_Message WHERE msgID = ?"), { msgID })
               .toInt()
        == 1;
}

} // namespace

// Every test starts from the state init() builds: an open database, one conversation with "daniel"
// and an empty m_posted. Messages enter through storeMessage(), and the layer host's hook records
// posts in m_posted in place of sending them, so the tests compare three things: the message
// object, its row and the recorded posts.
class tst_TovraStateSyncMan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void postsOnlyLoadedFlaggedMessages();
    void failedAckTextIsNotPosted();
    void ackReplyDecisions_data();
    void ackReplyDecisions();
    void deleteMessages();

private:
    TovraInbox *storeMessage(const QString &msgID, bool needsSync, bool listed);
    ModelTest::Fixture m_fixture;
    // Valid from init() to cleanup(). It is set back to null once the database is closed, so no
    // test can pick up the conversation of the one before.
    TovraConvo *m_convo = nullptr;
    QList<Posted> m_posted;
};

void tst_TovraStateSyncMan::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    // The hook captures this and sits in a host object shared beyond this class, so
    // cleanupTestCase() has to clear it before the test object goes away. Its true tells the
    // caller that the post was taken.
    TovraLayerHosts::shared().model.on_postStateAck
        = [this](const QString &msgID, const QString &text, const QString &vGroupID) {
              m_posted.append({ msgID, text, vGroupID });
              return true;
          };
}

void tst_TovraStateSyncMan::cleanupTestCase()
{
    TovraLayerHosts::shared().model.on_postStateAck = nullptr;
    m_fixture.tearDown();
}

void tst_TovraStateSyncMan::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    int status = 0;
    TovraUser *dan = TovraUser::createUserWithUsername(QStringLiteral("daniel"), &status);
    QVERIFY(dan);
    m_convo = new TovraConvo(TovraConvo::computeVGroupID({ dan }, TovraConvo::OneToOne), QString(),
        { dan }, 3600, TovraConvo::OneToOne, true, 0);
    // An id other than -1 shows that the constructor has already stored the conversation, which
    // the messages refer to by its vGroupID.
    QVERIFY(m_convo->id != -1);
    m_posted.clear();
}

void tst_TovraStateSyncMan::cleanup()
{
    // The conversation hands its listed messages to the delayed reaping.
    m_fixture.closeDatabase();
    m_convo = nullptr;
}

// Stores a message in m_convo and returns it, or null if it could not be saved. With listed false
// the object has been passed to reap() by the time it is returned, so the caller may compare the
// pointer with null but must not use the message.
TovraInbox *tst_TovraStateSyncMan::storeMessage(const QString &msgID, bool needsSync, bool listed)
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, msgID, m_convo->vGroupID, 1000, 0,
        1700000000, 1000, QStringLiteral("app-hash"), QStringLiteral("user-hash"), 0);
    m->convo = m_convo;
    m->ttl = 3600;
    // 1700000000 from the constructor call plus the ttl of 3600. ackReplyDecisions() measures the
    // reply's cleanup time against this value.
    m->destructTime = 1700003600;
    m->needsSync = needsSync;
    m->dirty = true;
    if (!m->Save() || m->id == -1) {
        delete m;
        return nullptr;
    }
    // Either way the row exists. An unlisted message stands for one that is in the database but
    // not loaded into its conversation.
    if (listed)
        m_convo->messageList.addItem(msgID, m);
    else
        m->reap();
    return m;
}

void tst_TovraStateSyncMan::postsOnlyLoadedFlaggedMessages()
{
    TovraStateSyncMan man;
    man.syncMessageStates();
    QVERIFY(m_posted.isEmpty()); // nothing flagged

    QVERIFY(storeMessage(QStringLiteral("flagged-listed"), true, true));
    QVERIFY(storeMessage(QStringLiteral("flagged-unlisted"), true, false));
    QVERIFY(storeMessage(QStringLiteral("plain"), false, true));
    // Of the three messages, "plain" lacks the flag and "flagged-unlisted" is not in the
    // conversation's list, so exactly one post is expected.
    man.syncMessageStates();
    QCOMPARE(m_posted.size(), 1);
    QCOMPARE(m_posted.at(0).msgID, QStringLiteral("flagged-listed"));
    QCOMPARE(m_posted.at(0).vGroupID, m_convo->vGroupID);
    QVERIFY(!m_posted.at(0).text.isEmpty());
    // The unlisted message was passed over, not marked as done: its row still carries the flag.
    QVERIFY(flaggedInDatabase(QStringLiteral("flagged-unlisted")));
}

void tst_TovraStateSyncMan::failedAckTextIsNotPosted()
{
    // The counter-check: a message with an id does get a text, so the empty text below comes from
    // the missing id.
    QVERIFY(TovraStateSyncMan::openAckText(storeMessage(QStringLiteral("fine"), false, true)).size()
        > 0);
    // The core library makes no acknowledgement for a message without an id.
    TovraInbox *m = storeMessage(QString(), true, true);
    QVERIFY(m);
    QVERIFY(TovraStateSyncMan::openAckText(m).isEmpty());
    TovraStateSyncMan man;
    man.syncMessageStates();
    QVERIFY(m_posted.isEmpty());
    QVERIFY(m->needsSync);
    // One row is left flagged, the message without an id; "fine" was stored with needsSync false.
    QCOMPARE(
        ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE needsSync = 1"))
            .toInt(),
        1);
}

// Our own time is the 1700003600 set by storeMessage(). A reply's cleanup replaces it only when
// api is 0 and the value is non-zero and earlier: 1700001000 is taken, 1700009999 is not.
void tst_TovraStateSyncMan::ackReplyDecisions_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<qint64>("cleanup");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint32>("cleanupAfter");
    QTest::newRow("later cleanup keeps ours") << 0 << qint64(1700009999) << true << 1700003600;
    QTest::newRow("equal cleanup keeps ours") << 0 << qint64(1700003600) << true << 1700003600;
    QTest::newRow("earlier cleanup lowers ours") << 0 << qint64(1700001000) << true << 1700001000;
    QTest::newRow("zero counts as failed") << 0 << qint64(0) << false << 1700003600;
    // The cleanup here is earlier than ours, so the row fails if the time is applied without
    // looking at api first.
    QTest::newRow("server error") << 3 << qint64(1700001000) << false << 1700003600;
}

void tst_TovraStateSyncMan::ackReplyDecisions()
{
    QFETCH(int, api);
    QFETCH(qint64, cleanup);
    QFETCH(bool, accepted);
    QFETCH(qint32, cleanupAfter);
    TovraInbox *m = storeMessage(QStringLiteral("acked"), true, true);
    QVERIFY(m);
    // The reply is sealed for the device id of the fixture's alice. JSON numbers are doubles,
    // which hold times of this size exactly.
    const QByteArray reply = m_fixture.server().sealReply(m_fixture.alice.appId,
        QJsonObject {
            { QStringLiteral("api"), api }, { QStringLiteral("cleanup"), double(cleanup) } });
    QString error;
    QCOMPARE(TovraStateSyncMan::applyOpenAckReply(
                 m_convo->vGroupID, QStringLiteral("acked"), reply, &error),
        accepted);
    // An accepted reply clears the flag in the object and in the row and leaves the error text
    // empty. A refused one leaves both flags set and gives an error.
    QCOMPARE(m->needsSync, !accepted);
    QCOMPARE(flaggedInDatabase(QStringLiteral("acked")), !accepted);
    QCOMPARE(m->getCleanupTime(), cleanupAfter);
    QCOMPARE(error.isEmpty(), accepted);
}

void tst_TovraStateSyncMan::deleteMessages()
{
    QVERIFY(storeMessage(QStringLiteral("gone-1"), false, true));
    QVERIFY(storeMessage(QStringLiteral("gone-2"), false, true));
    QVERIFY(storeMessage(QStringLiteral("kept"), false, true));
    TovraStateSyncMan man;
    // An empty list must not turn into a delete without a condition: all three rows stay.
    man.deleteMessages({});
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 3);
    // The unknown id stands between two known ones to show that it does not stop the rest: 3 rows
    // minus 2 leaves 1.
    man.deleteMessages(
        { QStringLiteral("gone-1"), QStringLiteral("unknown"), QStringLiteral("gone-2") });
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message")).toInt(), 1);
    QVERIFY(!m_convo->messageList.findItem(QStringLiteral("gone-1")));
    QVERIFY(m_convo->messageList.findItem(QStringLiteral("kept")));
}

QTEST_GUILESS_MAIN(tst_TovraStateSyncMan)
#include "tst_TovraStateSyncMan.moc"
