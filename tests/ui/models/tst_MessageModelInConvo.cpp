// The message model inside its conversation row: the activity it reports to the conversation
// model, the neighbour roles it announces while its conversation is open, the roles it copies from
// its row, and the changes it hands up. Real conversation model, recording front end, list
// changes from a worker thread.

#include "RecordingViewModelHost.h"
#include "WorkerSupport.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraGlobalLists.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;
using TovraCore::TovraUser;

namespace {

// Drives a message model through a live conversation model and reads back signals, roles and host
// calls. init() builds one conversation with the messages a, b and c at rows 0, 1 and 2, newest
// first, and takes the message model from the conversation's row. The tests then change the
// message list or a message inside onWorker() and call deliver() before they compare, so that
// queued changes have reached the model. cleanup() takes the models down before the messages they
// show, so the order of its steps matters.
constexpr qint32 kNow = 1700000000;

using ModelThreads::deliver;
using ModelThreads::onWorker;

using Span = QPair<int, int>;

// The rows of every dataChanged that named exactly the two neighbour roles.
QList<Span> neighbourSpans(const QSignalSpy &spy)
{
    // A dataChanged counts when its role list, once sorted, is exactly the badge and day roles;
    // one with further roles or an empty list is left out. The expected vector has to stand in
    // ascending role order to match the sorted one. The rows are those at the time of the signal,
    // because a plain QModelIndex kept in the spy does not move with later insertions.
    QList<Span> spans;
    for (const QList<QVariant> &args : spy) {
        QVector<int> roles = args.at(2).value<QVector<int>>();
        std::sort(roles.begin(), roles.end());
        if (roles == QVector<int> { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole })
            spans.append({ args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row() });
    }
    return spans;
}

} // namespace

class tst_MessageModelInConvo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void activityForNewMessages_data();
    void activityForNewMessages();
    void openConversationAnnouncesNeighbours_data();
    void openConversationAnnouncesNeighbours();
    void rolesFromTheConversationRow();
    void changedMessageRefreshesTheConversation();

private:
    // With listed false the message belongs to the test but is not yet in the conversation's list,
    // so a test can finish its fields first and add it later.
    TovraInbox *inbox(const QString &id, qint32 timestamp, bool listed = true);

    ModelTest::Fixture m_fixture;
    // Declared before m_convos, which is given its address, so that it is destroyed after that
    // model.
    RecordingViewModelHost m_host;
    std::unique_ptr<ConvoModel> m_convos;
    TovraConvo *m_convo = nullptr;
    // Found in m_convos and valid only until cleanup() resets that model.
    ConvoItem *m_item = nullptr;
    // Messages for cleanup() to delete, in the order they were made, which puts b at index 1.
    QList<TovraMessage *> m_owned;
};

void tst_MessageModelInConvo::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_MessageModelInConvo::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_MessageModelInConvo::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    int status = 0;
    TovraUser *dan = TovraUser::createUserWithUsername(QStringLiteral("daniel"), &status);
    QVERIFY(dan);
    const QString id = TovraConvo::computeVGroupID({ dan }, TovraConvo::OneToOne);
    m_convo = new TovraConvo(id, QString(), { dan }, 3600, TovraConvo::OneToOne, true, 0);
    QVERIFY(m_convo && m_convo->id != -1);
    // Listed before the conversation model exists, so the count of 3 checked below comes from
    // loading the list and not from change notices. The times fall by 60 seconds from one to the
    // next, which gives the rows their order.
    inbox(QStringLiteral("a"), kNow);
    inbox(QStringLiteral("b"), kNow - 60);
    inbox(QStringLiteral("c"), kNow - 120);
    // The host is shared by the tests, so neither an open row nor recorded calls may carry over
    // from an earlier one. With current null no conversation is open.
    m_host.current = nullptr;
    m_host.clearRecord();
    m_convos = std::make_unique<ConvoModel>(nullptr, false, &m_host);
    m_convos->setConvoList(getConvoList());
    // The lookup depends on the conversation standing in the global list. Its construction above
    // has to put it there, since nothing here adds it by hand.
    m_item = m_convos->findItem(m_convo->vGroupId());
    QVERIFY(m_item);
    QVERIFY(m_item->messageModel());
    QCOMPARE(m_item->messageModel()->count(), 3);
}

// Pending list changes are delivered while the models still exist, then the conversation model is
// detached and destroyed, and a second deliver() handles what that left queued. The message list
// is emptied before qDeleteAll() so that it does not hold pointers to deleted messages.
void tst_MessageModelInConvo::cleanup()
{
    deliver();
    m_convos->detachConvoList();
    m_convos.reset();
    deliver();
    m_convo->messageList.clear();
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

TovraInbox *tst_MessageModelInConvo::inbox(const QString &id, qint32 timestamp, bool listed)
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, id, m_convo->vGroupID, 1000, 0,
        timestamp, 0, QStringLiteral("app-hash"), QStringLiteral("nobody"), 0);
    m->convo = m_convo;
    m->msgClass = TovraMessage::ClassText;
    m->bodyText = QStringLiteral("text ") + id;
    m_owned.append(m);
    if (listed)
        m_convo->messageList.addItem(id, m);
    return m;
}

// The activity columns do not follow the row column. White space alone gives no row and yet
// reports both activities, while type 4005 reports neither, even when a body gives it a row. Inbox
// activity is expected for a received message that is unread and not a call, so the read, call and
// sent cases have 0 there and 1 for message activity.
void tst_MessageModelInConvo::activityForNewMessages_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("row");
    QTest::addColumn<int>("inboxActivity");
    QTest::addColumn<int>("messageActivity");

    QTest::newRow("received, unread") << true << false << 1000 << "hi" << true << 1 << 1;
    QTest::newRow("received, read") << true << true << 1000 << "hi" << true << 0 << 1;
    QTest::newRow("received call") << true << false << 7000 << "call" << true << 0 << 1;
    QTest::newRow("sent") << false << false << 1000 << "hi" << true << 0 << 1;
    QTest::newRow("received white space only")
        << true << false << 1000 << " \n " << false << 1 << 1;
    QTest::newRow("room control without body") << true << false << 4005 << "" << false << 0 << 0;
    QTest::newRow("room control with body") << true << false << 4005 << "x" << true << 0 << 0;
}

void tst_MessageModelInConvo::activityForNewMessages()
{
    QFETCH(bool, received);
    QFETCH(bool, read);
    QFETCH(int, type);
    QFETCH(QString, body);
    QFETCH(bool, row);
    MessageModel *messages = m_item->messageModel();
    QAbstractItemModelTester tester(
        messages, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<TovraMessage *> inboxes, activity;
    // Declared after the two lists the slots write to, so it is destroyed first and cuts the
    // connections while the lists still exist.
    QObject context;
    connect(m_convos.get(), &ConvoModel::inboxActivity, &context,
        [&](TovraInbox *in) { inboxes.append(in); });
    connect(m_convos.get(), &ConvoModel::messageActivity, &context,
        [&](TovraMessage *message) { activity.append(message); });
    TovraMessage *m = nullptr;
    if (received) {
        // Made unlisted so that read state, type, class and body are all set before the worker
        // lists it and the model hears of it.
        TovraInbox *in = inbox(QStringLiteral("new"), kNow + 5, false);
        in->isRead = read;
        m = in;
    } else {
        m = new TovraOutbox(TovraMessage::Sent, kNow + 5, 0, 1000, QByteArray("key"),
            QStringLiteral("new"), 3600, 0, QStringLiteral("self-hash"), QStringLiteral("self-app"),
            0);
        m->convo = m_convo;
        m->vGroupID = m_convo->vGroupID;
        m_owned.append(m);
    }
    m->type = type;
    // Worked out again from the type, because inbox() set the text class whatever the type.
    m->msgClass = TovraMessage::messageClassForType(type);
    m->bodyText = body;
    onWorker([&] { m_convo->messageList.addItem(QStringLiteral("new"), m); });
    deliver();
    QCOMPARE(messages->count(), row ? 4 : 3);
    QTEST(int(inboxes.count()), "inboxActivity");
    QTEST(int(activity.count()), "messageActivity");
    for (TovraMessage *reported : qAsConst(inboxes) + activity)
        QCOMPARE(reported, m);
}

// The spans use the rows as they are after the change. A message at kNow - 90 falls between b and
// c at row 2, so rows 1 to 3 are announced: the new row and both neighbours. At the ends the span
// is cut to rows that exist, as 0 to 1 for a new newest. Once b is deleted, a and c meet at rows 0
// and 1; deleting an end leaves a single neighbour to announce.
void tst_MessageModelInConvo::openConversationAnnouncesNeighbours_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QList<Span>>("spans");
    QTest::newRow("new newest, open") << "newest" << true << QList<Span> { { 0, 1 } };
    QTest::newRow("new in the middle, open") << "middle" << true << QList<Span> { { 1, 3 } };
    QTest::newRow("below the oldest, open") << "oldest" << true << QList<Span> { { 2, 3 } };
    QTest::newRow("newest deleted, open") << "delete newest" << true << QList<Span> { { 0, 0 } };
    QTest::newRow("middle deleted, open") << "delete middle" << true << QList<Span> { { 0, 1 } };
    QTest::newRow("oldest deleted, open") << "delete oldest" << true << QList<Span> { { 1, 1 } };
    QTest::newRow("new newest, closed") << "newest" << false << QList<Span> {};
    QTest::newRow("middle deleted, closed") << "delete middle" << false << QList<Span> {};
}

void tst_MessageModelInConvo::openConversationAnnouncesNeighbours()
{
    QFETCH(QString, operation);
    QFETCH(bool, open);
    QFETCH(QList<Span>, spans);
    // Has to be set before the list changes, since the host's current row is what makes the
    // conversation count as open.
    if (open)
        m_host.current = m_item;
    MessageModel *messages = m_item->messageModel();
    QAbstractItemModelTester tester(
        messages, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(messages, &QAbstractItemModel::dataChanged);
    onWorker([&] {
        if (operation == QLatin1String("newest"))
            inbox(QStringLiteral("new"), kNow + 5);
        else if (operation == QLatin1String("middle"))
            inbox(QStringLiteral("new"), kNow - 90);
        else if (operation == QLatin1String("oldest"))
            inbox(QStringLiteral("new"), kNow - 500);
        else if (operation == QLatin1String("delete newest"))
            m_convo->messageList.removeItem(QStringLiteral("a"));
        else if (operation == QLatin1String("delete middle"))
            m_convo->messageList.removeItem(QStringLiteral("b"));
        else
            m_convo->messageList.removeItem(QStringLiteral("c"));
    });
    deliver();
    QCOMPARE(neighbourSpans(changed), spans);
}

void tst_MessageModelInConvo::rolesFromTheConversationRow()
{
    MessageModel *messages = m_item->messageModel();
    const QModelIndex first = messages->index(0);
    QCOMPARE(messages->data(first, MessageModel::IsSecureRoomRole).toBool(), false);
    QCOMPARE(messages->data(first, MessageModel::ConvoIdRole).toString(), m_convo->vGroupId());
    QCOMPARE(
        messages->data(first, MessageModel::CreateRoomNameRole).toString(), m_item->convoName());
    QCOMPARE(messages->data(first, MessageModel::CreateRoomPurposeRole).toString(),
        m_item->convoPurpose());
    QCOMPARE(messages->data(first, MessageModel::CreateRoomCreatorRole).toString(),
        m_item->convoCreator());
    QVERIFY(!m_item->convoCreator().isEmpty());

    // The secure room role follows the conversation model's second constructor argument and not
    // the conversation: this model has true where m_convos has false, and the item and message
    // list are the same.
    ConvoModel rooms(nullptr, true, &m_host);
    MessageModel inRoomModel(&rooms, m_item);
    // Without a message list the role gives an invalid value, which is different from false. The
    // index comes from the other model and serves here as a position at row 0.
    QCOMPARE(inRoomModel.data(first, MessageModel::IsSecureRoomRole), QVariant());
    inRoomModel.setMessageList(&m_convo->messageList);
    QCOMPARE(inRoomModel.data(inRoomModel.index(0), MessageModel::IsSecureRoomRole).toBool(), true);
    inRoomModel.shutDown();
}

void tst_MessageModelInConvo::changedMessageRefreshesTheConversation()
{
    MessageModel *messages = m_item->messageModel();
    messages->data(messages->index(1), MessageModel::MsgRole);
    // Cleared after the read above, so that host calls made up to here, by init() or by the read,
    // do not add to the one expected below.
    m_host.clearRecord();
    QSignalSpy changed(messages, &QAbstractItemModel::dataChanged);
    TovraMessage *b = m_owned.at(1);
    onWorker([&] {
        b->isMsgStarred = true;
        b->emitChanged();
    });
    deliver();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    // The conversation model was asked to refresh the conversation (and the unread indication).
    QCOMPARE(m_host.count(QStringLiteral("showMessageNotification")), 1);
}

QTEST_MAIN(tst_MessageModelInConvo)
#include "tst_MessageModelInConvo.moc"
