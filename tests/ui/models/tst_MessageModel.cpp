// The message list model of one conversation on an encrypted store with the real data model: the
// attachment, the rows the message list announces from a worker thread, the roles and what every
// operation announces, the lazily built rows, shutting down and the latest joinable call.

#include "WorkerSupport.h"
#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraMessageList.h"
#include "ui/models/MessageItem.h"
#include "ui/models/MessageModel.h"
#include "ui/models/RecordingViewModelHost.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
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

// Message times are set relative to this second, and m_now starts from it for every row.
constexpr qint64 kNow = 1700000000;

using ModelThreads::deliver;
using ModelThreads::onWorker;

// dataChanged as (first row, last row, sorted roles).
struct Announcement
{
    int first;
    int last;
    QVector<int> roles;
    bool operator==(const Announcement &o) const
    {
        return first == o.first && last == o.last && roles == o.roles;
    }
};

// Turns recorded dataChanged signals into values that QCOMPARE can compare. The order of the
// signals is kept and therefore tested; the order of the roles within a signal is not, so they are
// sorted.
QList<Announcement> announcements(const QSignalSpy &spy)
{
    QList<Announcement> list;
    for (const QList<QVariant> &args : spy) {
        QVector<int> roles = args.at(2).value<QVector<int>>();
        std::sort(roles.begin(), roles.end());
        // The recorded indexes are plain ones that are not adjusted later, so the rows are those
        // at the moment of the signal.
        list.append({ args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row(), roles });
    }
    return list;
}

// Found by QCOMPARE through argument-dependent lookup.
char *toString(const Announcement &a)
{
    QStringList roles;
    for (int r : a.roles)
        roles.append(QString::number(r));
    // QCOMPARE frees the returned text with delete[], so it must be a copy made by qstrdup and not
    // a pointer into the temporary byte array.
    return qstrdup(QStringLiteral("%1-%2{%3}")
                       .arg(a.first)
                       .arg(a.last)
                       .arg(roles.join(QLatin1Char(',')))
                       .toUtf8()
                       .constData());
}

} // namespace

// QtTest passes data columns as QVariant, so the type must be known to Qt before a QList of it can
// be one. The macro has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Announcement)

class tst_MessageModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void roleNamesAndEnumerators();
    void attachFillsNewestFirstInOneInsertion();
    void attachWithoutList();
    void attachingAnotherListLeavesTheFirst();
    void rowsAreBuiltWhenFirstRead();
    void newMessagesFromWorker_data();
    void newMessagesFromWorker();
    void changedMessageFromWorker_data();
    void changedMessageFromWorker();
    void deletedMessageFromWorker();
    void lateChangeOfARemovedMessageAddsNoRow_data();
    void lateChangeOfARemovedMessageAddsNoRow();
    void setDataRules_data();
    void setDataRules();
    void neighbourRoles_data();
    void neighbourRoles();
    void statusImage_data();
    void statusImage();
    void periodicRefreshesAnnounceOnlyChanges();
    void refreshReadStatesStopsEarly();
    void refreshAllNamesTheConversationRoles();
    void shutDownEmptiesAndDetaches();
    void shuttingDownIgnoresTheList();
    void findItem();
    void dataOutOfRange();
    void latestCallInfo_data();
    void latestCallInfo();
    void summaryWrittenOverItsStartEndsTheJoinLink_data();
    void summaryWrittenOverItsStartEndsTheJoinLink();
    void joinTimeRunningOutIsAnnounced();

private:
    // With "listed" false the record is created but not added to the conversation's list, so a
    // test can finish it first or keep it out.
    TovraInbox *inbox(const QString &id, qint32 timestamp, qint32 usec = 0,
        const QString &body = QStringLiteral("hello"), bool listed = true);
    TovraOutbox *outbox(const QString &id, qint32 timestamp, qint32 state, bool listed = true);
    QStringList ids(const MessageModel &model) const;
    // Gives a running model on the conversation's list, with the test's clock and host.
    std::unique_ptr<MessageModel> attached();

    ModelTest::Fixture m_fixture;
    TovraConvo *m_convo = nullptr;
    // The list of the conversation refers to these records but does not own them: removing one
    // from the list leaves it alive, so tests can still use it afterwards.
    QList<TovraMessage *> m_owned;
    // Stands in for the view model's side. The models keep a pointer to it, and they are locals of
    // the tests, so the member outlives them.
    RecordingViewModelHost m_host;
    qint64 m_now = kNow;
    QDate m_today;
    // Reads m_now and m_today on each call, so changing these two moves time for a model that is
    // already attached.
    MessageClock m_clock;
};

// The clock's functions capture the test object and not values, so building it once for the whole
// run is enough.
void tst_MessageModel::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    m_clock = MessageClock([this] { return m_now; }, [this] { return m_today; });
}

void tst_MessageModel::cleanupTestCase()
{
    m_fixture.tearDown();
}

// The time, the day and the host's answers are set again here because tests change them. Without
// this a row would inherit, for example, the moved day of the row before.
void tst_MessageModel::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_convo
        = new TovraConvo(QStringLiteral("Gmodel"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    QVERIFY(m_convo->id != -1);
    m_now = kNow;
    m_today = QDateTime::fromSecsSinceEpoch(kNow).date();
    m_host.statusCheckImgSrc = QStringLiteral("ic_check_mark_timestamp_14_x_11");
    // No conversation is the open one. newMessagesFromWorker() relies on this when it expects that
    // an insertion announces nothing about the neighbouring rows.
    m_host.current = nullptr;
}

// The order matters: waiting announcements can carry message pointers and the list refers to the
// same records, so both are emptied before the records are deleted. The database is closed last.
void tst_MessageModel::cleanup()
{
    deliver();
    m_convo->messageList.clear();
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

// Builds a received text message. The conversation, class and body are filled in before the record
// is added, because adding it announces it to an attached model, which looks at the body to decide
// on a row.
TovraInbox *tst_MessageModel::inbox(
    const QString &id, qint32 timestamp, qint32 usec, const QString &body, bool listed)
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, id, m_convo->vGroupID, 1000, 0,
        timestamp, usec, QStringLiteral("app-hash"), QStringLiteral("nobody"), 0);
    m->convo = m_convo;
    m->msgClass = TovraMessage::ClassText;
    m->bodyText = body;
    m_owned.append(m);
    // Called inside onWorker() this addition happens on the worker, which is how several tests let
    // a message arrive from another thread.
    if (listed)
        m_convo->messageList.addItem(id, m);
    return m;
}

// The counterpart for own messages. It takes the send state and fills the group id from the
// conversation, since the constructor does not take one.
TovraOutbox *tst_MessageModel::outbox(
    const QString &id, qint32 timestamp, qint32 state, bool listed)
{
    auto *m = new TovraOutbox(state, timestamp, 0, 1000, QByteArray("key"), id, 3600, 0,
        QStringLiteral("self-hash"), QStringLiteral("self-app"), 0);
    m->convo = m_convo;
    m->vGroupID = m_convo->vGroupID;
    m->msgClass = TovraMessage::ClassText;
    m->bodyText = QStringLiteral("sent ") + id;
    m_owned.append(m);
    if (listed)
        m_convo->messageList.addItem(id, m);
    return m;
}

// Gives the ids from the top row down. It reads through data(), so it can build rows that had not
// been read before; a test about unread rows should not call it first.
QStringList tst_MessageModel::ids(const MessageModel &model) const
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row), MessageModel::MsgIdRole).toString());
    return list;
}

// The state, the clock and the host are set before the list, so whatever attaching or a first read
// needs is already in place.
std::unique_ptr<MessageModel> tst_MessageModel::attached()
{
    auto model = std::make_unique<MessageModel>(nullptr, nullptr);
    model->setState(MessageModel::Running);
    model->setClock(m_clock);
    model->setViewModelHost(&m_host);
    model->setMessageList(&m_convo->messageList);
    return model;
}

// Checks numbers, enumerator names and role names against one table. Views find roles by name and
// announcements carry the numbers, so a role inserted in the middle, which would shift the ones
// after it, shows up here.
void tst_MessageModel::roleNamesAndEnumerators()
{
    struct Role
    {
        int value;
        const char *enumerator;
        const char *name;
    };
    const Role table[] = { { 257, "MsgRole", "messageText" },
        { 258, "PlainMsgRole", "plainMessageText" }, { 259, "CanShowBadgeRole", "canShowBadge" },
        { 260, "CanShowDayRole", "canShowDay" }, { 261, "SortedTimeStampRole", "sortedTimeStamp" },
        { 262, "TimeStampRole", "timeStamp" }, { 263, "TsSecs", "tsSecs" },
        { 264, "TsUsecs", "tsUsecs" }, { 265, "RemainingTtlRole", "remainingttl" },
        { 266, "IsSecureRoomRole", "isSecureRoom" }, { 267, "IsReadRole", "isReadMsg" },
        { 268, "ConvoIdRole", "convoId" }, { 269, "MsgIdRole", "msgId" },
        { 270, "MsgInboxRole", "msgInbox" }, { 271, "CanCopyMsgRole", "canCopyMsg" },
        { 272, "SentMsgRole", "sentMsg" }, { 273, "CanResendMsgRole", "canResendMsg" },
        { 274, "HeaderDateRole", "headerDate" }, { 275, "StatusImageRole", "statusImage" },
        { 276, "ErrorMsgsRole", "errorMsgs" }, { 277, "CanShowErrorMsgsRole", "canShowErrorMsgs" },
        { 278, "MsgTypeRole", "msgType" }, { 279, "SenderServerIdRole", "senderServerId" },
        { 280, "SenderUserIdRole", "senderUserId" },
        { 281, "SenderUserIdHashRole", "senderUserIdHash" }, { 282, "IsStarredRole", "isStarred" },
        { 283, "ProcessingRole", "processing" }, { 284, "CreateRoomNameRole", "createroomName" },
        { 285, "CreateRoomPurposeRole", "createroomPurpose" },
        { 286, "CreateRoomCreatorRole", "createroomCreator" },
        { 287, "FileBasicTypeRole", "basicType" },
        { 288, "FileBasicExtensionRole", "basicExtension" },
        { 289, "FileThumbImgRole", "thumbImg" }, { 290, "FilePreviewImgRole", "previewImg" },
        { 291, "FilePreviewImgHeightRole", "previewImgHeight" },
        { 292, "FilePreviewImgWidthRole", "previewImgWidth" },
        { 293, "FileAudioDurationRole", "audioDuration" }, { 294, "FileFileNameRole", "fileName" },
        { 295, "FileCloudFileNameRole", "cloudFileName" },
        { 296, "FileHrFileSizeRole", "hrFileSize" }, { 297, "FileHrFileTypeRole", "hrFileType" },
        { 298, "FileHrMimeRole", "hrMime" }, { 299, "FileKeyRole", "filekey" },
        { 300, "FilePreviewKeyRole", "filepreviewkey" },
        { 301, "FileIsScreenshotRole", "isScreenshot" }, { 302, "CallMsgTypeRole", "callMsgType" },
        { 303, "CallIDRole", "callID" }, { 304, "CallKeyRole", "callKey" },
        { 305, "CallURIRole", "callURI" }, { 306, "CallIsJoinableRole", "isJoinable" },
        { 307, "CallParticipantsRole", "participants" },
        { 308, "CallStartMsgIdRole", "callStartMsgId" },
        { 309, "CallDurationRole", "callDuration" }, { 310, "CallStatusMsgRole", "callStatusMsg" },
        { 311, "CallSubStatusMsgRole", "callSubStatusMsg" },
        { 312, "CallIsMeetingRole", "callIsMeeting" }, { 313, "ProcessedMsgRole", "processedMsg" },
        { 314, "StrippedProcessedMsgRole", "strippedProcessedMsg" } };
    MessageModel model(nullptr, nullptr);
    const QHash<int, QByteArray> names = model.roleNames();
    const QMetaEnum roles = QMetaEnum::fromType<MessageModel::ItemRoles>();
    // The table runs from 257 to 314, which makes 58 roles. The two size checks catch a role that
    // was added without a line in the table, which the loop alone would miss.
    QCOMPARE(names.size(), 58);
    QCOMPARE(roles.keyCount(), 58);
    for (const Role &role : table) {
        QCOMPARE(names.value(role.value), QByteArray(role.name));
        QCOMPARE(roles.keyToValue(role.enumerator), role.value);
    }
}

// Seven messages are listed and six become rows: the one without a body is left out. The rows must
// arrive in a single insertion, sorted, whatever the order in which the messages were added.
void tst_MessageModel::attachFillsNewestFirstInOneInsertion()
{
    inbox(QStringLiteral("m100"), kNow - 100);
    // The same second as the next message, so the microseconds decide: 5 is newer than 1 and goes
    // above it.
    inbox(QStringLiteral("m300b"), kNow - 300, 5);
    inbox(QStringLiteral("m300a"), kNow - 300, 1);
    inbox(QStringLiteral("m200"), kNow - 200);
    inbox(QStringLiteral("empty"), kNow - 50, 0, QString());
    // White space counts as a body when a list is attached. A message like this that arrives later
    // gets no row, as newMessagesFromWorker() shows.
    inbox(QStringLiteral("spaces"), kNow - 400, 0, QStringLiteral("  \n"));
    TovraInbox *file = inbox(QStringLiteral("file"), kNow - 10, 0, QString());
    // A file needs no body to become a row. The type is changed after the record was listed, which
    // does no harm here because no model is attached yet.
    file->type = TovraMessage::TypeFile;
    file->msgClass = TovraMessage::ClassFile;

    MessageModel model(nullptr, nullptr);
    // Watches the model's signals and reports a test failure if an insertion, removal or move does
    // not fit the row count or the parents.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setClock(m_clock);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(&model, &MessageModel::countChanged);
    model.setMessageList(&m_convo->messageList);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    // Rows 0 to 5 in one signal, so a view lays out the conversation once and not once for each
    // message.
    QCOMPARE(inserted.at(0).at(2).toInt(), 5);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(model.count(), 6);
    QCOMPARE(ids(model), QStringList({ "file", "m100", "m200", "m300b", "m300a", "spaces" }));
    // Attaching tests the body, not the shown text.
    QCOMPARE(model.data(model.index(5), MessageModel::MsgRole).toString(), QString());

    // Attaching again replaces the rows.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The same list again: the old rows go in one removal, and the new ones must not come on top
    // of them.
    model.setMessageList(&m_convo->messageList);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.count(), 6);
}

// A second list takes the place of the first: from then on changes of the first must not reach the
// model.
void tst_MessageModel::attachingAnotherListLeavesTheFirst()
{
    // Declared before the model, so it is destroyed after it and the model cannot be left with a
    // list that is gone.
    TovraMessageList first;
    MessageModel model(nullptr, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setClock(m_clock);
    model.setMessageList(&first);
    inbox(QStringLiteral("mine"), kNow);
    model.setMessageList(&m_convo->messageList);
    QCOMPARE(ids(model), QStringList { QStringLiteral("mine") });
    onWorker([&] {
        // Kept out of the conversation's list and added to the first one alone. If the model still
        // followed that list, the message would appear at the top, being the newest.
        TovraInbox *stray = inbox(QStringLiteral("stray"), kNow + 1, 0, QStringLiteral("x"), false);
        first.addItem(QStringLiteral("stray"), stray);
        inbox(QStringLiteral("late"), kNow - 1);
    });
    deliver();
    QCOMPARE(ids(model), QStringList({ "mine", "late" }));
    // Drops the reference to the record while it still exists; cleanup() deletes the record
    // itself.
    first.clear();
}

// Attaching no list is allowed and leaves an empty model, which can be given a list later.
void tst_MessageModel::attachWithoutList()
{
    MessageModel model(nullptr, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counted(&model, &MessageModel::countChanged);
    model.setMessageList(nullptr);
    QCOMPARE(model.count(), 0);
    model.setMessageList(&m_convo->messageList);
    QCOMPARE(model.count(), 0);
    // Two attachments that brought no rows have announced the count just once between them.
    QCOMPARE(counted.count(), 1);
    // The empty list is still followed.
    onWorker([this] { inbox(QStringLiteral("late"), kNow); });
    deliver();
    QCOMPARE(model.count(), 1);
}

// The model creates its display records on the first read of a row. A refresh therefore has
// nothing to do for rows that no view has asked for yet.
void tst_MessageModel::rowsAreBuiltWhenFirstRead()
{
    for (int i = 0; i < 5; ++i) {
        TovraInbox *m = inbox(QStringLiteral("m%1").arg(i), kNow - i);
        m->destructTime = qint32(kNow + 700);
    }
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // This read builds row 1 with 700 seconds left, which is 11 minutes.
    QCOMPARE(model->data(model->index(1), MessageModel::RemainingTtlRole).toString(),
        QStringLiteral("11m"));
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // 580 seconds are left now, so the label of row 1 goes from "11m" to "9m" and has to be
    // announced.
    m_now += 120;
    model->refreshRemainingTtl();
    // Only row 1 was read, so only row 1 has a label that can be stale.
    QCOMPARE(announcements(changed),
        QList<Announcement>({ { 1, 1, { MessageModel::RemainingTtlRole } } }));
    // A row read later shows the current label at once.
    QCOMPARE(model->data(model->index(4), MessageModel::RemainingTtlRole).toString(),
        QStringLiteral("<font color='orange'>9m</font>"));
}

// The test starts with messages at kNow, kNow - 10 and kNow - 20. "row" is where the new one must
// be inserted, and -1 means that it gets no row.
void tst_MessageModel::newMessagesFromWorker_data()
{
    QTest::addColumn<qint32>("timestamp");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("row");

    QTest::newRow("newest") << qint32(kNow + 10) << "hi" << 1000 << 0;
    // Messages with equal times are put in the order of arrival: the later one goes above.
    QTest::newRow("same time as the newest goes above it") << qint32(kNow) << "hi" << 1000 << 0;
    // 15 seconds old lies between the second and the third message, so it becomes row 2.
    QTest::newRow("between") << qint32(kNow - 15) << "hi" << 1000 << 2;
    QTest::newRow("below the oldest") << qint32(kNow - 100) << "hi" << 1000 << 3;
    // Unlike attaching, an arriving message is measured by what would be left to show, so white
    // space alone is not enough.
    QTest::newRow("white space only") << qint32(kNow) << "  \n" << 1000 << -1;
    QTest::newRow("room control without body") << qint32(kNow) << "" << 4005 << -1;
    // The same type as the row before; the body alone decides that this one is shown.
    QTest::newRow("room control with body") << qint32(kNow) << "named" << 4005 << 0;
    // Call control leaves records without text beside the call's entry (the sent summary's own
    // record): never an empty bubble.
    QTest::newRow("call record without text") << qint32(kNow) << "" << 7000 << -1;
    QTest::newRow("call entry with its status") << qint32(kNow) << "Call Ended" << 7000 << 0;
}

// Follows a message from the worker's addItem() to the row in the model.
void tst_MessageModel::newMessagesFromWorker()
{
    QFETCH(qint32, timestamp);
    QFETCH(QString, body);
    QFETCH(int, type);
    QFETCH(int, row);
    inbox(QStringLiteral("a"), kNow);
    inbox(QStringLiteral("b"), kNow - 10);
    inbox(QStringLiteral("c"), kNow - 20);
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy added(model.get(), &MessageModel::itemAdded);
    QSignalSpy counted(model.get(), &MessageModel::countChanged);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    onWorker([&] {
        // Created unlisted, because the type and the class have to be right before addItem()
        // announces the record.
        TovraInbox *m = inbox(QStringLiteral("new"), timestamp, 0, body, false);
        m->type = type;
        m->msgClass = TovraMessage::messageClassForType(type);
        m_convo->messageList.addItem(QStringLiteral("new"), m);
    });
    // The worker has added the message, but the model changes on its own thread and so not before
    // deliver().
    QCOMPARE(model->count(), 3);
    deliver();
    // For a message that gets no row, neither an insertion nor itemAdded may be seen.
    if (row < 0) {
        QCOMPARE(model->count(), 3);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(added.count(), 0);
        return;
    }
    QCOMPARE(model->count(), 4);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), row);
    QCOMPARE(added.count(), 1);
    QCOMPARE(counted.count(), 1);
    // The position is read back from the model as well, so the announced row and the stored order
    // must agree.
    QCOMPARE(ids(*model).indexOf(QStringLiteral("new")), row);
    // Not the open conversation: the neighbours are not announced.
    QCOMPARE(changed.count(), 0);
}

// The changed message "c" starts in row 2 of four. The expected announcements are listed in the
// order in which the model must send them.
void tst_MessageModel::changedMessageFromWorker_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<Announcement>>("expected");

    const QStringList same { "a", "b", "c", "d" };
    QTest::newRow("nothing") << "nothing" << same << QList<Announcement> {};
    QTest::newRow("starred") << "starred" << same
                             << QList<Announcement> { { 2, 2, { MessageModel::IsStarredRole } } };
    QTest::newRow("text") << "text" << same
                          << QList<Announcement> { { 2, 2,
                                 { MessageModel::MsgRole, MessageModel::PlainMsgRole,
                                     MessageModel::FileFileNameRole } } };
    // The seconds are the same, so the shown time and TsSecs are not announced, while the
    // microseconds and the sort value are. Row 1 follows because its badge and day depend on the
    // message below it, which is "c".
    QTest::newRow("500 ms later, same second")
        << "sub-second" << same
        << QList<Announcement> { { 2, 2,
                                     { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole,
                                         MessageModel::SortedTimeStampRole,
                                         MessageModel::TsUsecs } },
               { 1, 1, { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole } } };
    // An hour earlier makes "c" older than "d", yet the row does not move down. The new time is
    // announced in place.
    QTest::newRow("earlier stays in its row")
        << "earlier" << same
        << QList<Announcement> { { 2, 2,
                                     { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole,
                                         MessageModel::SortedTimeStampRole,
                                         MessageModel::TimeStampRole, MessageModel::TsSecs } },
               { 1, 1, { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole } } };
    // 300 seconds old puts "c" between "a" and "b", so it moves to row 1. Rows 0 and 2 now have a
    // different older neighbour, and their badge and day are announced after the moved row's own
    // roles.
    QTest::newRow("later moves up")
        << "later" << QStringList { "a", "c", "b", "d" }
        << QList<Announcement> { { 1, 1,
                                     { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole,
                                         MessageModel::SortedTimeStampRole,
                                         MessageModel::TimeStampRole, MessageModel::TsSecs } },
               { 0, 0, { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole } },
               { 2, 2, { MessageModel::CanShowBadgeRole, MessageModel::CanShowDayRole } } };
}

// Applies one edit to the record on the worker, lets the record announce it, and compares the
// order, the number of moves and the announcements.
void tst_MessageModel::changedMessageFromWorker()
{
    QFETCH(QString, change);
    QFETCH(QStringList, order);
    QFETCH(QList<Announcement>, expected);
    // Minutes apart so that the time of day always changes with the time.
    inbox(QStringLiteral("a"), kNow);
    inbox(QStringLiteral("b"), kNow - 600);
    TovraInbox *c = inbox(QStringLiteral("c"), kNow - 1200);
    inbox(QStringLiteral("d"), kNow - 1800);
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Reading builds every row first. The model can then compare old and new values and name the
    // exact roles that changed.
    for (int row = 0; row < model->rowCount(); ++row)
        model->data(model->index(row), MessageModel::MsgRole);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
    onWorker([&] {
        if (change == QLatin1String("starred"))
            c->isMsgStarred = true;
        else if (change == QLatin1String("text"))
            c->bodyText = QStringLiteral("edited");
        else if (change == QLatin1String("sub-second"))
            c->usec = 500000;
        else if (change == QLatin1String("earlier"))
            c->timestamp -= 3600;
        else if (change == QLatin1String("later"))
            c->timestamp = qint32(kNow - 300);
        // Editing the fields tells nobody. It is this call that makes the model look at the record
        // again.
        c->emitChanged();
    });
    deliver();
    QCOMPARE(ids(*model), order);
    QCOMPARE(moved.count(), change == QLatin1String("later") ? 1 : 0);
    QCOMPARE(announcements(changed), expected);
}

// Removing a message from the list takes away its row. The record itself lives on in m_owned, so
// the pointer in the waiting announcement stays valid.
void tst_MessageModel::deletedMessageFromWorker()
{
    inbox(QStringLiteral("a"), kNow);
    inbox(QStringLiteral("b"), kNow - 10);
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy counted(model.get(), &MessageModel::countChanged);
    onWorker([this] { m_convo->messageList.removeItem(QStringLiteral("a")); });
    deliver();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(ids(*model), QStringList { QStringLiteral("b") });
    // A message without a row is ignored.
    TovraInbox *stray = inbox(QStringLiteral("stray"), kNow, 0, QStringLiteral("x"), false);
    model->slotConvoMessageDeleted(stray);
    model->slotConvoMessageDeleted(nullptr);
    QCOMPARE(model->count(), 1);
}

void tst_MessageModel::lateChangeOfARemovedMessageAddsNoRow_data()
{
    QTest::addColumn<bool>("removedOnWorker");
    QTest::newRow("removed on the worker") << true;
    QTest::newRow("removed on the GUI thread") << false;
}

// An announced change can also add a row, for a message that had nothing to show before. That must
// not bring back a message that has been removed in the meantime.
void tst_MessageModel::lateChangeOfARemovedMessageAddsNoRow()
{
    QFETCH(bool, removedOnWorker);
    inbox(QStringLiteral("a"), kNow);
    TovraInbox *b = inbox(QStringLiteral("b"), kNow - 10);
    // Listed with nothing to show yet.
    TovraInbox *c = inbox(QStringLiteral("c"), kNow - 20, 0, QString());
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // "c" is in the list but has no body, so it has no row yet.
    QCOMPARE(ids(*model), (QStringList { "a", "b" }));
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy added(model.get(), &MessageModel::itemAdded);
    // The removal is queued first; a worker that still held the record announces a change of it
    // afterwards, outside the list's lock.
    const auto take = [this] { QVERIFY(m_convo->messageList.removeItem(QStringLiteral("b"))); };
    // Both ways must end the same: the removal made by a worker, and the one made on the model's
    // own thread.
    if (removedOnWorker)
        onWorker(take);
    else
        take();
    onWorker([b] {
        // The record is still alive, but it is no longer in the list. That is what must stop the
        // model from treating the change as a new message.
        b->isMsgStarred = true;
        b->emitChanged();
    });
    deliver();
    QCOMPARE(ids(*model), QStringList { "a" });
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(added.count(), 0);

    // A listed message that had nothing to show becomes a row when a change gives it a body.
    onWorker([c] {
        // The difference to "b" is that this message is still listed, so here the change does
        // produce a row, at the place that its time gives it.
        c->bodyText = QStringLiteral("arrived");
        c->emitChanged();
    });
    deliver();
    QCOMPARE(ids(*model), (QStringList { "a", "c" }));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(added.count(), 1);
}

// Three roles can be written: the processing flag and the two processed texts. The four messages
// give rows 0 to 3, so rows 4 and -1 lie just outside.
void tst_MessageModel::setDataRules_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("processing") << 3 << int(MessageModel::ProcessingRole) << QVariant(true) << true;
    QTest::newRow("processed text")
        << 0 << int(MessageModel::ProcessedMsgRole) << QVariant(QStringLiteral("<b>x</b>")) << true;
    QTest::newRow("stripped text") << 1 << int(MessageModel::StrippedProcessedMsgRole)
                                   << QVariant(QStringLiteral("x")) << true;
    QTest::newRow("any other role")
        << 0 << int(MessageModel::MsgRole) << QVariant(QStringLiteral("x")) << false;
    QTest::newRow("row past the end")
        << 4 << int(MessageModel::ProcessingRole) << QVariant(true) << false;
    QTest::newRow("negative row") << -1 << int(MessageModel::ProcessingRole) << QVariant(true)
                                  << false;
}

// The writable roles go through their named setters, and the remaining role goes through
// setData(), which has to refuse it.
void tst_MessageModel::setDataRules()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    for (int i = 0; i < 4; ++i)
        inbox(QStringLiteral("m%1").arg(i), kNow - i);
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    if (role == MessageModel::ProcessingRole)
        model->setProcessingMsg(row, value.toBool());
    else if (role == MessageModel::ProcessedMsgRole)
        model->setProcessedMessageText(row, value.toString());
    else if (role == MessageModel::StrippedProcessedMsgRole)
        model->setStrippedProcessedMessageText(row, value.toString());
    else
        QVERIFY(!model->setData(model->index(row), value, role));
    // A refused write must also be silent, so that no view reads the row again for nothing.
    if (!accepted) {
        QCOMPARE(changed.count(), 0);
        return;
    }
    // A write announces its own row with the one role that was written.
    QCOMPARE(announcements(changed), QList<Announcement>({ { row, row, { role } } }));
    QCOMPARE(model->data(model->index(row), role), value);
    // The value stays with the row's record until the row goes.
    QCOMPARE(model->findItem(QStringLiteral("m%1").arg(row))->roleValue(role), value);
}

// The newer message is a text from user x in every row; what varies is the message below it. The
// badge appears if the sender differs or if the older message is neither text nor file. The day
// appears if the calendar day differs.
void tst_MessageModel::neighbourRoles_data()
{
    QTest::addColumn<QString>("olderSender");
    QTest::addColumn<int>("olderType");
    QTest::addColumn<qint32>("olderAge");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("day");
    const qint32 day = 86400;
    QTest::newRow("same sender, text") << "x" << 1000 << qint32(60) << false << false;
    QTest::newRow("same sender, file") << "x" << 6000 << qint32(60) << false << false;
    QTest::newRow("other sender") << "y" << 1000 << qint32(60) << true << false;
    QTest::newRow("room created") << "x" << 4001 << qint32(60) << true << false;
    QTest::newRow("room control") << "x" << 4005 << qint32(60) << true << false;
    QTest::newRow("key verification") << "x" << 3000 << qint32(60) << true << false;
    QTest::newRow("call") << "x" << 7000 << qint32(60) << true << false;
    // Two full days apart, so the dates differ in whatever time zone the test runs. The sender is
    // the same, and the badge stays off: day and badge are decided separately.
    QTest::newRow("day before") << "x" << 1000 << 2 * day << false << true;
}

// Badge and day belong to the newer row but are worked out from the row below it, so the test
// reads row 0 and varies row 1.
void tst_MessageModel::neighbourRoles()
{
    QFETCH(QString, olderSender);
    QFETCH(int, olderType);
    QFETCH(qint32, olderAge);
    int status = 0;
    // Both senders must be real users. An item gives an empty hash for an unknown sender, so two
    // unknown ones could not be told apart.
    TovraUser *x = TovraUser::createUserWithUsername(QStringLiteral("xavier"), &status);
    TovraUser *y = TovraUser::createUserWithUsername(QStringLiteral("yolanda"), &status);
    QVERIFY(x && y);
    TovraInbox *newer = inbox(QStringLiteral("newer"), kNow);
    newer->senderUserID = x->userIdHash();
    TovraInbox *older
        = inbox(QStringLiteral("older"), qint32(kNow) - olderAge, 0, QStringLiteral("older body"));
    older->senderUserID = (olderSender == QLatin1String("x") ? x : y)->userIdHash();
    older->type = olderType;
    older->msgClass = TovraMessage::messageClassForType(olderType);
    auto model = attached();
    QTEST(model->data(model->index(0), MessageModel::CanShowBadgeRole).toBool(), "badge");
    QTEST(model->data(model->index(0), MessageModel::CanShowDayRole).toBool(), "day");
    // The oldest row has no older neighbour.
    QVERIFY(model->data(model->index(1), MessageModel::CanShowBadgeRole).toBool());
    QVERIFY(model->data(model->index(1), MessageModel::CanShowDayRole).toBool());
}

// The image is shown for sent messages alone. What the branding returns is tested for being null
// and not for its content: "x.png" and an empty text both give the fixed check mark.
void tst_MessageModel::statusImage_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("image");
    const QString check = QStringLiteral("ic_check_mark_timestamp_14_x_11");
    QTest::newRow("sent, branding has a source") << true << "x.png" << 4 << check;
    // A null text means that the branding answered and has no source, so no image is shown. The
    // empty but non-null text in the next row is treated differently.
    QTest::newRow("sent, branding has none") << true << QString() << 4 << QString();
    QTest::newRow("sent, branding has an empty one") << true << "" << 4 << check;
    // If the branding cannot be asked, the model falls back to showing the check mark.
    QTest::newRow("sent, branding not reachable") << false << QString() << 4 << check;
    QTest::newRow("sending") << true << "x.png" << 2 << QString();
    QTest::newRow("send error") << true << "x.png" << 3 << QString();
}

void tst_MessageModel::statusImage()
{
    QFETCH(bool, reachable);
    QFETCH(QString, source);
    QFETCH(int, state);
    // A value, even a null text, is an answer of the branding; after reset() there is no answer at
    // all.
    if (reachable)
        m_host.statusCheckImgSrc = source;
    else
        m_host.statusCheckImgSrc.reset();
    outbox(QStringLiteral("o"), kNow, state);
    auto model = attached();
    QTEST(model->data(model->index(0), MessageModel::StatusImageRole).toString(), "image");
}

// The timers of a view call these refreshes again and again, so they must stay silent until a
// shown text really changes.
void tst_MessageModel::periodicRefreshesAnnounceOnlyChanges()
{
    TovraInbox *soon = inbox(QStringLiteral("soon"), kNow);
    // 130 seconds give "2m" and 7300 seconds give "2h", while the third message has no lifetime.
    // The three rows thus reach their next change at different times or not at all.
    soon->destructTime = qint32(kNow + 130);
    TovraInbox *later = inbox(QStringLiteral("later"), kNow - 1);
    later->destructTime = qint32(kNow + 7300);
    inbox(QStringLiteral("forever"), kNow - 2);
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A refresh looks at rows that have been built, so all of them are read once before the spy is
    // set up.
    for (int row = 0; row < model->rowCount(); ++row)
        model->data(model->index(row), MessageModel::MsgRole);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // 125 and 7295 seconds are left, which still round down to 2 minutes and 2 hours, and the day
    // is the same. Neither refresh may announce anything.
    m_now += 5;
    model->refreshRemainingTtl();
    model->refreshHeaderDates();
    QCOMPARE(changed.count(), 0);

    m_now += 20; // 105 s left: from "2m" to "1m"
    model->refreshRemainingTtl();
    QCOMPARE(announcements(changed),
        QList<Announcement>({ { 0, 0, { MessageModel::RemainingTtlRole } } }));
    QCOMPARE(model->data(model->index(0), MessageModel::RemainingTtlRole).toString(),
        QStringLiteral("<font color='red'>1m</font>"));

    changed.clear();
    // The next day turns each header from "Today" into "Yesterday". The model announces this row
    // by row and not as one range.
    m_today = m_today.addDays(1);
    model->refreshHeaderDates();
    QCOMPARE(announcements(changed),
        QList<Announcement>({ { 0, 0, { MessageModel::HeaderDateRole } },
            { 1, 1, { MessageModel::HeaderDateRole } },
            { 2, 2, { MessageModel::HeaderDateRole } } }));
    QCOMPARE(model->data(model->index(2), MessageModel::HeaderDateRole).toString(),
        QStringLiteral("Yesterday"));
}

// Read states change from the newest message downwards, so the refresh walks down and stops at the
// first received row without a change. That saves going through a long conversation each time.
void tst_MessageModel::refreshReadStatesStopsEarly()
{
    QList<TovraInbox *> received;
    for (int i = 0; i < 4; ++i)
        received.append(inbox(QStringLiteral("in%1").arg(i), kNow - 10 * i - 5));
    // The newest message is an own one and takes row 0, so the four received messages are in rows
    // 1 to 4.
    outbox(QStringLiteral("out"), kNow, TovraMessage::Sent);
    received.at(3)->isRead = true;
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int row = 0; row < model->rowCount(); ++row)
        model->data(model->index(row), MessageModel::MsgRole);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // The built rows already match their records, so the walk finds nothing and announces nothing.
    model->refreshReadStates();
    QCOMPARE(changed.count(), 0);

    // Rows 1 and 2 become read; row 3 (unchanged) ends the walk; row 4 would have changed too.
    received.at(0)->isRead = true;
    received.at(1)->isRead = true;
    // Makes the oldest record differ from its built row. This is the change that the walk must not
    // reach.
    received.at(3)->isRead = false;
    model->refreshReadStates();
    // One range from the top to the last changed row. Row 0 did not change but is covered, so an
    // own message does not end the walk.
    QCOMPARE(
        announcements(changed), QList<Announcement>({ { 0, 2, { MessageModel::IsReadRole } } }));
    QVERIFY(model->data(model->index(2), MessageModel::IsReadRole).toBool());
    // Still shows the old value although its record says unread, which proves that the walk ended
    // at row 3.
    QVERIFY(model->data(model->index(4), MessageModel::IsReadRole).toBool());
}

// refreshAll() covers what comes from the conversation and not from the message, which are the
// name, the purpose and the creator of a room. It sends them as one range for the whole model.
void tst_MessageModel::refreshAllNamesTheConversationRoles()
{
    auto model = attached();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // With no rows there is no last row to name, so nothing may be announced.
    model->refreshAll();
    QCOMPARE(changed.count(), 0);
    inbox(QStringLiteral("a"), kNow);
    inbox(QStringLiteral("b"), kNow - 1);
    // Attaching again fills the model from the list, so both rows are certain to be in place
    // before the refresh.
    model->setMessageList(&m_convo->messageList);
    model->refreshAll();
    QCOMPARE(announcements(changed),
        QList<Announcement>({ { 0, 1,
            { MessageModel::CreateRoomNameRole, MessageModel::CreateRoomPurposeRole,
                MessageModel::CreateRoomCreatorRole } } }));
}

// shutDown() empties the model with one reset and stops following the list. Later calls must find
// a model that is empty but still usable.
void tst_MessageModel::shutDownEmptiesAndDetaches()
{
    inbox(QStringLiteral("a"), kNow);
    inbox(QStringLiteral("b"), kNow - 1);
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Taken before the shutdown and used after it, like an index that a view still holds. Reading
    // through it must give an invalid value, since its row is gone.
    const QModelIndex first = model->index(0);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->shutDown();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model->count(), 0);
    QVERIFY(!model->data(first, MessageModel::MsgRole).isValid());
    // Added to the list after the shutdown: no row may appear, because the model no longer
    // listens.
    onWorker([this] { inbox(QStringLiteral("late"), kNow + 1); });
    deliver();
    QCOMPARE(model->count(), 0);
    // A refresh that was already due may still come in after the shutdown and must cope with zero
    // rows.
    model->refreshRemainingTtl();
    QCOMPARE(model->count(), 0);
}

// markShuttingDown() is the lighter step: the rows stay as they are, and announcements from the
// list are dropped from then on.
void tst_MessageModel::shuttingDownIgnoresTheList()
{
    TovraInbox *a = inbox(QStringLiteral("a"), kNow);
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Queued before the model is marked: still ignored when delivered.
    onWorker([&] {
        // An addition, a change and a removal are put in the queue, so each of the three ways into
        // the model is tried.
        inbox(QStringLiteral("late"), kNow + 1);
        a->isMsgStarred = true;
        a->emitChanged();
        m_convo->messageList.removeItem(QStringLiteral("a"));
    });
    // Marked after the worker has announced and before delivery, so the model must check its state
    // when an announcement arrives and not when it was sent.
    model->markShuttingDown();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    deliver();
    QCOMPARE(ids(*model), QStringList { QStringLiteral("a") });
    QCOMPARE(changed.count(), 0);
}

// Looks up a display record by message id. It leads back to the very record that was listed, and
// an unknown or empty id gives null.
void tst_MessageModel::findItem()
{
    inbox(QStringLiteral("a"), kNow);
    TovraInbox *b = inbox(QStringLiteral("b"), kNow - 1);
    auto model = attached();
    MessageItem *item = model->findItem(QStringLiteral("b"));
    QVERIFY(item);
    QCOMPARE(item->message(), b);
    QVERIFY(!model->findItem(QStringLiteral("zzz")));
    QVERIFY(!model->findItem(QString()));
}

// The values next to the two ends of the role range, 256 and 315, must be refused, as well as a
// standard Qt role, a row past the end and an invalid index.
void tst_MessageModel::dataOutOfRange()
{
    inbox(QStringLiteral("a"), kNow);
    auto model = attached();
    QVERIFY(model->data(model->index(0), MessageModel::MsgRole).isValid());
    QVERIFY(!model->data(model->index(0), MessageModel::MsgRole - 1).isValid());
    QVERIFY(!model->data(model->index(0), MessageModel::StrippedProcessedMsgRole + 1).isValid());
    QVERIFY(!model->data(model->index(0), Qt::DisplayRole).isValid());
    QVERIFY(!model->data(model->index(1), MessageModel::MsgRole).isValid());
    QVERIFY(!model->data(QModelIndex(), MessageModel::MsgRole).isValid());
    // The model is a flat list, so a row must report no children.
    QCOMPARE(model->rowCount(model->index(0)), 0);
}

void tst_MessageModel::latestCallInfo_data()
{
    // Rows newest first: kind ("text", "start", "summary") and age in seconds.
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QList<int>>("ages");
    QTest::addColumn<QString>("found"); // the message id of the answer, empty for none

    QTest::newRow("empty") << QStringList {} << QList<int> {} << QString();
    QTest::newRow("newest is a text three hours old")
        << QStringList { "text" } << QList<int> { 3 * 3600 } << QString();
    // The summary names another start message, so it does not end this call. The search goes on
    // past it and finds the start in the second row.
    QTest::newRow("call start below a recent summary")
        << QStringList { "summary", "start" } << QList<int> { 600, 1200 } << "m1";
    // A text above the start does not stop the search either.
    QTest::newRow("call start below a recent text")
        << QStringList { "text", "start" } << QList<int> { 300, 600 } << "m1";
    // 7300 seconds is past the limit of 7200, so the start can no longer be joined and is not
    // offered.
    QTest::newRow("call start too old")
        << QStringList { "start" } << QList<int> { 7300 } << QString();
    // Both could be joined; the newer one in the top row wins.
    QTest::newRow("newest of two call starts")
        << QStringList { "start", "start" } << QList<int> { 60, 120 } << "m0";
    QTest::newRow("only a summary") << QStringList { "summary" } << QList<int> { 60 } << QString();
}

// Lists the messages of the row's kinds, attaches a model, and compares the answer with the values
// built from the expected id.
void tst_MessageModel::latestCallInfo()
{
    QFETCH(QStringList, kinds);
    QFETCH(QList<int>, ages);
    QFETCH(QString, found);
    int status = 0;
    // The answer includes the caller's hash, and an item has one just for a known user, so the
    // caller must exist.
    TovraUser *caller = TovraUser::createUserWithUsername(QStringLiteral("carol"), &status);
    QVERIFY(caller);
    for (int i = 0; i < kinds.size(); ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        // Unlisted at first, because the type, the class and the call body are filled in before
        // the message is added.
        TovraInbox *m = inbox(id, qint32(kNow - ages.at(i)), 0, QStringLiteral("call"), false);
        m->senderUserID = caller->userIdHash();
        if (kinds.at(i) != QLatin1String("text")) {
            m->type = TovraMessage::TypeCall;
            m->msgClass = TovraMessage::ClassCall;
            // The call id, key and address each contain the message id, so the checks can tell
            // which start was found. The summary names "m9", which is no message in any row.
            m->bodyData = kinds.at(i) == QLatin1String("start")
                ? TovraCore::TovraAudioVideoControlMessage(0, QStringLiteral("call-") + id,
                    QByteArray("key-") + id.toLatin1(), QStringLiteral("uri-") + id,
                    { QStringLiteral("carol"), QStringLiteral("alice") }, QString())
                      .serialize({})
                : TovraCore::TovraAudioVideoControlMessage(1, QStringLiteral("m9"), 30)
                      .serialize({});
        }
        m_convo->messageList.addItem(id, m);
    }
    auto model = attached();
    const QVariantMap info = model->latestCallInfo();
    if (found.isEmpty()) {
        // Without a call to join the answer is an empty map, not one with empty values.
        QVERIFY(info.isEmpty());
        return;
    }
    QCOMPARE(info.value(QStringLiteral("callID")).toString(), QStringLiteral("call-") + found);
    QCOMPARE(
        info.value(QStringLiteral("callKey")).toByteArray(), QByteArray("key-") + found.toLatin1());
    QCOMPARE(info.value(QStringLiteral("callURI")).toString(), QStringLiteral("uri-") + found);
    QCOMPARE(info.value(QStringLiteral("callSenderUserIdHash")).toString(), caller->userIdHash());
    QCOMPARE(info.value(QStringLiteral("callStartMsgId")).toString(), found);
    QCOMPARE(info.value(QStringLiteral("callParticipants")).toStringList(),
        QStringList({ "carol", "alice" }));
    // Together with the six values checked above this makes sure that the map holds nothing else.
    QCOMPARE(info.size(), 6);
    const int row = ids(*model).indexOf(found);
    // The row of the found message must offer joining too, so that the answer and the list agree.
    QVERIFY(model->data(model->index(row), MessageModel::CallIsJoinableRole).toBool());
}

// One row for each way a call can end. The test must come out the same for all four.
void tst_MessageModel::summaryWrittenOverItsStartEndsTheJoinLink_data()
{
    QTest::addColumn<int>("summaryType");
    QTest::newRow("ended") << TovraCore::TOVRA_AV_MSG_COMPLETEDCALL;
    QTest::newRow("missed") << TovraCore::TOVRA_AV_MSG_MISSEDCALL;
    QTest::newRow("declined") << TovraCore::TOVRA_AV_MSG_DECLINEDCALL;
    QTest::newRow("failed") << TovraCore::TOVRA_AV_MSG_FAILEDCALL;
}

// A call keeps one record: the start is overwritten by its summary. Whatever was needed to join
// must then disappear from the row, and the view must be told so.
void tst_MessageModel::summaryWrittenOverItsStartEndsTheJoinLink()
{
    QFETCH(int, summaryType);
    TovraInbox *entry = inbox(QStringLiteral("start"), qint32(kNow - 60));
    entry->type = TovraMessage::TypeCall;
    entry->msgClass = TovraMessage::ClassCall;
    entry->bodyData = TovraCore::TovraAudioVideoControlMessage(0, QStringLiteral("call-1"),
        QByteArray("key-1"), QStringLiteral("uri-1"), { QStringLiteral("alice") }, QString())
                          .serialize({});
    auto model = attached();
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex row = model->index(0);
    // This read also builds the row, so the model has the start's values to compare the summary
    // with.
    QVERIFY(model->data(row, MessageModel::CallIsJoinableRole).toBool());
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // The call's entry follows the call: its summary takes the start's record in place.
    onWorker([&] {
        // The completed call gets a duration of 30 seconds, the other ends get 0.
        entry->bodyData = TovraCore::TovraAudioVideoControlMessage(summaryType,
            QStringLiteral("start"), summaryType == TovraCore::TOVRA_AV_MSG_COMPLETEDCALL ? 30 : 0)
                              .serialize({});
        entry->emitChanged();
    });
    deliver();
    // The whole change comes as one signal, which names every role that differs, so a view updates
    // the row once.
    QCOMPARE(changed.count(), 1);
    const QVector<int> roles = changed.at(0).at(2).value<QVector<int>>();
    QVERIFY2(roles.contains(MessageModel::CallIsJoinableRole), "the join link is not announced");
    QVERIFY(!model->data(row, MessageModel::CallIsJoinableRole).toBool());
    // Nothing left on the row to join the ended call with.
    for (int role :
        { MessageModel::CallIDRole, MessageModel::CallKeyRole, MessageModel::CallURIRole }) {
        // The id, the key and the address must be empty and also announced. If one were cleared
        // without being announced, a view would go on holding the old value.
        QVERIFY2(model->data(row, role).toString().isEmpty(), qPrintable(QString::number(role)));
        QVERIFY(roles.contains(role));
    }
    QVERIFY(model->data(row, MessageModel::CallParticipantsRole).toStringList().isEmpty());
    // The search for a call to join must not find the overwritten start either.
    QVERIFY(model->latestCallInfo().isEmpty());
}

// Whether a call can be joined depends on the clock, and the record does not change when the time
// runs out. refreshJoinLinks() is what tells a view about it.
void tst_MessageModel::joinTimeRunningOutIsAnnounced()
{
    TovraInbox *entry = inbox(QStringLiteral("start"), qint32(kNow - 60));
    entry->type = TovraMessage::TypeCall;
    entry->msgClass = TovraMessage::ClassCall;
    entry->bodyData = TovraCore::TovraAudioVideoControlMessage(
        0, QStringLiteral("call-1"), QByteArray("key-1"), QStringLiteral("uri-1"), {}, QString())
                          .serialize({});
    auto model = attached();
    const QModelIndex row = model->index(0);
    // The first read builds the row while the call can still be joined. The refreshes below are
    // measured against this state.
    QVERIFY(model->data(row, MessageModel::CallIsJoinableRole).toBool());
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // The call is 60 seconds old at the start and 7199 after this step, which is the last second
    // in which it can be joined.
    m_now += 7200 - 60 - 1; // one second of the two hours left
    model->refreshJoinLinks();
    QCOMPARE(changed.count(), 0);

    // Now it is exactly 7200 seconds old, which is the first value outside the limit.
    m_now += 1;
    model->refreshJoinLinks();
    QCOMPARE(announcements(changed),
        QList<Announcement>({ { 0, 0, { MessageModel::CallIsJoinableRole } } }));
    QVERIFY(!model->data(row, MessageModel::CallIsJoinableRole).toBool());
    // The change has been announced once, and a repeated refresh must not send it again.
    model->refreshJoinLinks();
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(tst_MessageModel)
#include "tst_MessageModel.moc"
