// The message list over the real message model of a conversation on a temporary encrypted store:
// one row per message, the copy of rows never drawn (their plain text, under the sender and time
// the model gives), the selection kept on its rows while messages arrive and go, and a call's
// entry offering to join the call only while it can be joined. Text rows and control lines are
// the list tests' doubles (their answers are known); everything else is the real list.

#include "WorkerSupport.h"
#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraMessageList.h"
#include "qml/support/QmlTestEnvironment.h"
#include "ui/models/MessageModel.h"
#include "ui/models/RecordingViewModelHost.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

// Seconds since the epoch. Messages are dated back from it and the model's clock starts at it, so
// ages come out the same on every run.
constexpr qint64 kNow = 1700000000;

using ModelThreads::deliver;
using ModelThreads::onWorker;

QUrl doubleUrl(const char *name)
{
    return QUrl::fromLocalFile(
        QStringLiteral(TOVRA_QML_TESTS_DIR "/messagelist/doubles/%1").arg(QLatin1String(name)));
}

} // namespace

// The redirects and the clock are set once, while each test gets its own database and
// conversation. A test first fills the conversation through inbox(), then showList() builds model,
// engine and window around it, and cleanup() takes these down before the messages they show.
class tst_MessageListOverMessageModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void copiesRowsNeverDrawn();
    void selectionFollowsArrivalsAndDeletions();
    void callEntryLinkEndsWithItsCall_data();
    void callEntryLinkEndsWithItsCall();
    void callEntryLinkEndsWithTheJoinTime();
    void callEntryLinkHiddenWhileTheUserHasACall();

private:
    // With `listed` false the message is built but not put in the conversation's list, so a test
    // can add it later, from the worker.
    TovraInbox *inbox(const QString &id, qint32 timestamp, const QString &body, bool listed = true);
    // The list over the conversation's model in a shown window; null on failure.
    QQuickItem *showList();
    QString copyOfAll(QQuickItem *list);
    // Row 0 is the newest message, so a row's number grows with its age.
    QVariant role(int row, int role) const { return m_model->data(m_model->index(row), role); }
    // A call start from another member, drawn in a shown list; its bubble's item by name.
    QQuickItem *showCallEntry(TovraInbox **entry);
    QQuickItem *bubblePart(QQuickItem *list, const QString &name) const;

    ModelTest::Fixture m_fixture;
    // The clock reads this at each call, so a test moves time on by changing it; init() sets it
    // back.
    qint64 m_now = kNow;
    TovraConvo *m_convo = nullptr;
    // Every message inbox() made, deleted in cleanup() once the conversation's list has let go of
    // them.
    QList<TovraMessage *> m_owned;
    RecordingViewModelHost m_host;
    MessageClock m_clock;
    // Declared ahead of the engine and the window, so that it also outlives them if the members
    // are destroyed without cleanup().
    std::unique_ptr<MessageModel> m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

// The clock's time follows m_now, but its day is captured by value and stays that of kNow. The
// redirects must stand before an engine loads the list, or the real rows would be used instead of
// the doubles.
void tst_MessageListOverMessageModel::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    const QDate today = QDateTime::fromSecsSinceEpoch(kNow).date();
    m_clock = MessageClock([this] { return m_now; }, [today] { return today; });
    setQmlFileRedirect(
        QUrl(QStringLiteral("qrc:/messagelist/MessageListItem.qml")), doubleUrl("TextRow.qml"));
    setQmlFileRedirect(QUrl(QStringLiteral("qrc:/messagelist/ControlMessageListItem.qml")),
        doubleUrl("OtherRow.qml"));
}

void tst_MessageListOverMessageModel::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_convo
        = new TovraConvo(QStringLiteral("Glist"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // An id of -1 would mean that the conversation did not get its record, and everything after
    // builds on it.
    QVERIFY(m_convo->id != -1);
    m_host.current = nullptr;
    m_now = kNow;
}

// The order matters. The window owns the list item, so it goes first, while the engine that made
// the item still lives; the engine goes before the model its context points to. The model is gone
// before the list is emptied, and the list is emptied before its messages are deleted, so nothing
// is left holding a dead pointer. The database closes last.
void tst_MessageListOverMessageModel::cleanup()
{
    m_window.reset();
    m_engine.reset();
    deliver();
    m_model.reset();
    m_convo->messageList.clear();
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

TovraInbox *tst_MessageListOverMessageModel::inbox(
    const QString &id, qint32 timestamp, const QString &body, bool listed)
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, id, m_convo->vGroupID, 1000, 0,
        timestamp, 0, QStringLiteral("app-hash"), QStringLiteral("nobody"), 0);
    m->convo = m_convo;
    m->msgClass = TovraMessage::ClassText;
    m->bodyText = body;
    m_owned.append(m);
    if (listed)
        m_convo->messageList.addItem(id, m);
    return m;
}

QQuickItem *tst_MessageListOverMessageModel::showList()
{
    m_model = std::make_unique<MessageModel>(nullptr, nullptr);
    m_model->setState(MessageModel::Running);
    m_model->setClock(m_clock);
    m_model->setViewModelHost(&m_host);
    // Attached last, so the clock and the host are in place when the model first gets its rows.
    m_model->setMessageList(&m_convo->messageList);
    // A child of the model, so it goes with it. It checks the model's signals and indexes
    // throughout the test and reports a breach as a failure of the running test.
    new QAbstractItemModelTester(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_model.get());

    m_engine = std::make_unique<QQmlEngine>();
    installQmlTestEnvironment(m_engine.get());
    // Set before the component is created, so that the list's bindings find the name on their
    // first evaluation.
    m_engine->rootContext()->setContextProperty(QStringLiteral("convoMessages"), m_model.get());
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick 2.9\n"
                      "import \"qrc:/messagelist\"\n"
                      "MessageList { width: 400; height: 300 }\n",
        QUrl(QStringLiteral("qrc:/tests/ListOverModel.qml")));
    QObject *object = component.create();
    if (!object) {
        qWarning() << component.errorString();
        return nullptr;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    auto *list = qobject_cast<QQuickItem *>(object);
    // Two separate ties: the QObject parent decides who deletes the list, the parent item puts it
    // in the window's scene.
    object->setParent(m_window.get());
    list->setParentItem(m_window->contentItem());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return list;
}

// Goes through the list's own selection object. Both calls run directly on this thread, so the
// clipboard is already written when it is read.
QString tst_MessageListOverMessageModel::copyOfAll(QQuickItem *list)
{
    QObject *selection = list->property("__selection").value<QObject *>();
    QMetaObject::invokeMethod(selection, "selectAllItems");
    QMetaObject::invokeMethod(selection, "copyToClipboard");
    return QGuiApplication::clipboard()->text();
}

void tst_MessageListOverMessageModel::copiesRowsNeverDrawn()
{
    // More rows than the view and its cache hold: the oldest are never drawn.
    for (int i = 0; i < 80; ++i)
        inbox(QStringLiteral("m%1").arg(i), kNow - 60 * i, QStringLiteral("text number %1").arg(i));
    QQuickItem *list = showList();
    QVERIFY(list);
    auto *view = list->property("msgListView").value<QQuickItem *>();
    QVERIFY(view);
    QTRY_COMPARE(view->property("count").toInt(), 80);
    QVERIFY(view->property("atYEnd").toBool());
    // The view stands at its newest end and the oldest row has no processed text yet; without this
    // the test would not show that undrawn rows are copied.
    QVERIFY(role(79, MessageModel::StrippedProcessedMsgRole).toString().isEmpty());

    // A marker: if the copy wrote nothing, the comparison would meet "before" and fail.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QStringList blocks;
    // Oldest first, as a reader expects the copy: row 79 is m79, dated 4740 seconds before kNow,
    // and row 0 is m0.
    for (int row = 79; row >= 0; --row) {
        blocks << QStringLiteral("%1, at %2:\n%3")
                      .arg(role(row, MessageModel::SenderUserIdRole).toString(),
                          role(row, MessageModel::TimeStampRole).toString(),
                          role(row, MessageModel::PlainMsgRole).toString());
    }
    // The expected text comes from the same model as the copy, so an empty time would match on
    // both sides unnoticed. The last check pins a literal text for the same reason.
    QVERIFY(!role(0, MessageModel::TimeStampRole).toString().isEmpty());
    QCOMPARE(copyOfAll(list), blocks.join(QStringLiteral("\n\n")));
    QVERIFY(blocks.last().endsWith(QStringLiteral("\ntext number 0")));
}

void tst_MessageListOverMessageModel::selectionFollowsArrivalsAndDeletions()
{
    inbox(QStringLiteral("a"), kNow - 10, QStringLiteral("alpha"));
    inbox(QStringLiteral("b"), kNow - 20, QStringLiteral("bravo"));
    inbox(QStringLiteral("c"), kNow - 30, QStringLiteral("charlie"));
    QQuickItem *list = showList();
    QVERIFY(list);
    auto *view = list->property("msgListView").value<QQuickItem *>();
    QTRY_COMPARE(view->property("count").toInt(), 3);
    QObject *selection = list->property("__selection").value<QObject *>();
    // "bravo" alone, from its second character.
    selection->setProperty("startItemIndex", 1);
    // Offset 1 skips the "b"; the end offset of -1 stands for the end of the text, so the copy is
    // "ravo".
    selection->setProperty("startOffset", 1);
    selection->setProperty("endItemIndex", 1);
    selection->setProperty("endOffset", -1);

    // The new message is dated kNow, later than the other three, so it enters at row 0 and pushes
    // "bravo" from row 1 to row 2.
    onWorker([&] {
        m_convo->messageList.addItem(
            QStringLiteral("new"), inbox(QStringLiteral("new"), kNow, QStringLiteral("x"), false));
    });
    deliver();
    QTRY_COMPARE(view->property("count").toInt(), 4);
    QCOMPARE(selection->property("startItemIndex").toInt(), 2);
    QCOMPARE(selection->property("endItemIndex").toInt(), 2);
    QMetaObject::invokeMethod(selection, "copyToClipboard");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ravo"));

    // The selected message goes: so does the selection.
    onWorker([this] { m_convo->messageList.removeItem(QStringLiteral("b")); });
    deliver();
    QTRY_COMPARE(view->property("count").toInt(), 3);
    QCOMPARE(selection->property("startItemIndex").toInt(), -1);
    QCOMPARE(selection->property("isValid").toBool(), false);
}

// Gives the list, or null if the caller or the window fails. The entry is made a call after it is
// listed but before showList() creates the model, so the model never sees it as plain text. Being
// 60 seconds newer than "hello", it is row 0.
QQuickItem *tst_MessageListOverMessageModel::showCallEntry(TovraInbox **entry)
{
    int status = 0;
    TovraUser *caller = TovraUser::createUserWithUsername(QStringLiteral("carol"), &status);
    if (!caller)
        return nullptr;
    inbox(QStringLiteral("hello"), qint32(kNow - 120), QStringLiteral("hello"));
    // The entry's text is its headline: rows without text are not listed.
    *entry = inbox(QStringLiteral("start"), qint32(kNow - 60), QStringLiteral("Meeting Started"));
    (*entry)->senderUserID = caller->userIdHash();
    (*entry)->type = TovraMessage::TypeCall;
    (*entry)->msgClass = TovraMessage::ClassCall;
    (*entry)->bodyData = TovraCore::TovraAudioVideoControlMessage(0, QStringLiteral("call-1"),
        QByteArray("key-1"), QStringLiteral("uri-1"), { QStringLiteral("carol") }, QString())
                             .serialize({});
    return showList();
}

// Breadth first through the visual children, since a view's rows hang in the item tree and need
// not be QObject children of the list. Hidden items are found too, which the visibility checks
// rely on.
QQuickItem *tst_MessageListOverMessageModel::bubblePart(QQuickItem *list, const QString &name) const
{
    QList<QQuickItem *> items { list };
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->objectName() == name)
            return item;
        items += item->childItems();
    }
    return nullptr;
}

void tst_MessageListOverMessageModel::callEntryLinkEndsWithItsCall_data()
{
    QTest::addColumn<int>("summaryType");
    QTest::newRow("ended") << TovraCore::TOVRA_AV_MSG_COMPLETEDCALL;
    QTest::newRow("missed") << TovraCore::TOVRA_AV_MSG_MISSEDCALL;
    QTest::newRow("declined") << TovraCore::TOVRA_AV_MSG_DECLINEDCALL;
    QTest::newRow("failed") << TovraCore::TOVRA_AV_MSG_FAILEDCALL;
}

void tst_MessageListOverMessageModel::callEntryLinkEndsWithItsCall()
{
    QFETCH(int, summaryType);
    TovraInbox *entry = nullptr;
    QQuickItem *list = showCallEntry(&entry);
    QVERIFY(list);
    QQuickItem *link = nullptr;
    // The assignment is repeated until the row has been created; the pointer is kept to compare
    // with later.
    QTRY_VERIFY((link = bubblePart(list, QStringLiteral("clickToJoin"))));
    QQuickItem *headline = bubblePart(list, QStringLiteral("callMsgLine1"));
    QVERIFY(headline);
    QTRY_VERIFY(link->isVisible());
    QCOMPARE(headline->property("text").toString(), QStringLiteral("Meeting Started"));

    // The call's summary takes its start's record in place: the bubble is the same item.
    onWorker([&] {
        entry->bodyData = TovraCore::TovraAudioVideoControlMessage(summaryType,
            QStringLiteral("start"), summaryType == TovraCore::TOVRA_AV_MSG_COMPLETEDCALL ? 30 : 0)
                              .serialize({});
        entry->bodyText = QStringLiteral("Meeting Ended");
        // Announced only after both fields are written, so the row is not refreshed from half a
        // summary.
        entry->emitChanged();
    });
    deliver();
    QTRY_COMPARE(headline->property("text").toString(), QStringLiteral("Meeting Ended"));
    // The same pointer shows that the link was hidden by an update of the living bubble, not by
    // drawing a new one.
    QCOMPARE(bubblePart(list, QStringLiteral("clickToJoin")), link);
    QVERIFY2(!link->isVisible(), "the ended call's entry still offers to join it");
    QVERIFY(role(0, MessageModel::CallIDRole).toString().isEmpty());
}

void tst_MessageListOverMessageModel::callEntryLinkEndsWithTheJoinTime()
{
    TovraInbox *entry = nullptr;
    QQuickItem *list = showCallEntry(&entry);
    QVERIFY(list);
    QQuickItem *link = nullptr;
    QTRY_VERIFY((link = bubblePart(list, QStringLiteral("clickToJoin"))));
    QTRY_VERIFY(link->isVisible());

    // The program's status pass runs while the conversation stays open.
    m_now += 7200;
    // No message changed, only the time: the entry is now 7260 seconds old, and the model has to
    // be told to look at its join links again.
    m_model->refreshJoinLinks();
    QTRY_VERIFY2(!link->isVisible(), "the link outlives the two hours of its call");
}

void tst_MessageListOverMessageModel::callEntryLinkHiddenWhileTheUserHasACall()
{
    TovraInbox *entry = nullptr;
    QQuickItem *list = showCallEntry(&entry);
    QVERIFY(list);
    QQuickItem *link = nullptr;
    QTRY_VERIFY((link = bubblePart(list, QStringLiteral("clickToJoin"))));
    QTRY_VERIFY(link->isVisible());
    auto *dashboard = m_engine->rootContext()
                          ->contextProperty(QStringLiteral("tovraDashboardData"))
                          .value<QObject *>();
    // The property is set through this pointer, so a missing context object must stop the test
    // here.
    QVERIFY(dashboard);

    // Placing a call of one's own: joining would drop it.
    dashboard->setProperty("callActive", true);
    QTRY_VERIFY(!link->isVisible());
    // The link has to come back, which shows that it follows the state and was not ended for good.
    dashboard->setProperty("callActive", false);
    QTRY_VERIFY(link->isVisible());
}

// Written out instead of a QTEST macro because the platform is chosen while QGuiApplication is
// constructed, so both variables must be set earlier. They let the window be shown and drawn
// without a display or a GPU. The test object is declared after the application and so is
// destroyed before it.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    tst_MessageListOverMessageModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MessageListOverMessageModel.moc"
