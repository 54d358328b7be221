// The active conversation controller over the two real conversation list models on a temporary
// encrypted store: activation and the landing page, the most recent conversation, the mirrored
// values and their signals, drafts, message searches, names and the open row going away.

#include "core/model/TovraInbox.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/ConvoTestSupport.h"
#include "ui/models/MessageModel.h"
#include "ui/models/RecordingViewModelHost.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace ConvoTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

// The front end as the models see it, with the controller under test behind it.
class ControllerHost : public RecordingViewModelHost
{
public:
    // init() sets this before it creates the models, because the three overrides below use it
    // without a null check.
    ActiveConvoController *controller = nullptr;
    ConvoItem *currentItem() const override { return controller->currentItem(); }
    void refreshCurrentConvo() override { controller->refreshCurrentConvo(); }
    void clearCurrentConvo() override { controller->clearCurrentConvo(); }
};

// Every signal of the controller, recorded by name in emission order.
class SignalLog : public QObject
{
public:
    // Walks the meta-object from methodOffset() on, so that signals inherited from base classes,
    // such as destroyed, stay out of the log. One spy is made per signal, in declaration order,
    // and emitted() keeps that order.
    explicit SignalLog(ActiveConvoController *c)
    {
        const QMetaObject *meta = c->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // QSignalSpy's string form expects what the SIGNAL() macro yields, which is the
            // signature with a leading 2. The spies have no parent, so the destructor deletes
            // them.
            auto *spy = new QSignalSpy(c, QByteArray("2") + method.methodSignature());
            m_spies.append({ QString::fromLatin1(method.name()), spy });
        }
    }
    ~SignalLog() override
    {
        for (auto &entry : m_spies)
            delete entry.second;
    }
    int count(const QString &name) const
    {
        for (const auto &entry : m_spies) {
            if (entry.first == name)
                return entry.second->count();
        }
        // Sets an unknown name apart from a signal that stayed silent: a misspelt name fails even
        // a comparison with 0.
        return -1;
    }
    // Names of the signals emitted at least once, in declaration order.
    QStringList emitted() const
    {
        QStringList out;
        for (const auto &entry : m_spies) {
            if (!entry.second->isEmpty())
                out.append(entry.first);
        }
        return out;
    }
    // Empties the counts but keeps the spies connected, so a test can separate its setup from the
    // step it measures.
    void clear()
    {
        for (auto &entry : m_spies)
            entry.second->clear();
    }

private:
    QList<QPair<QString, QSignalSpy *>> m_spies;
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and, where there is a _data()
// table, around each row. Every run therefore starts with a reopened database, a new controller
// and two new models. A test typically creates its conversations, calls attach() to list them,
// starts a SignalLog and then performs the step under test.
class tst_ActiveConvoController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void activatesFromEitherModel();
    void activatingTheOpenConvoEmitsNothing();
    void unknownConvoShowsLanding();
    void convoListedLaterOpensOnArrival();
    void emptyIdRefreshesTheOpenConvo();
    void vgroupIdPropertyActivates();
    void lastActiveConvo_data();
    void lastActiveConvo();
    void deactivateKeepsStateAndUnread();
    void landingPageSignals();
    void drafts();
    void messageSearches();
    void messageIdsMatchWhole_data();
    void messageIdsMatchWhole();
    void messageUnlockActsOnTheOpenConvoOnly();
    void currentConvoName_data();
    void currentConvoName();
    void notifyList();
    void openRowDeleted();
    void callInfoWithoutConvo();

private:
    // A one-to-one with a peer of that name (first and last name optional).
    TovraConvo *peerConvo(
        const QString &name, qint64 timestamp, const QString &first = {}, const QString &last = {});
    TovraConvo *room(const QString &id, const QString &title, qint64 timestamp);
    void attach();

    // Declared before the controller and the models, so it is destroyed after them.
    ModelTest::Fixture m_fixture;
    ControllerHost m_host;
    std::unique_ptr<ActiveConvoController> m_controller;
    std::unique_ptr<ConvoModel> m_convos;
    std::unique_ptr<ConvoModel> m_rooms;
    // Messages the tests allocate themselves; cleanup() frees them.
    QList<TovraMessage *> m_owned;
};

void tst_ActiveConvoController::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    // QSignalSpy and queued connections can copy only argument types known to the meta-type
    // system. The second type is registered under its namespace-qualified name, because the lookup
    // goes by the spelling used in the signal.
    qRegisterMetaType<ConvoItem *>();
    qRegisterMetaType<TovraConvo *>("TovraCore::TovraConvo*");
}

void tst_ActiveConvoController::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_controller = std::make_unique<ActiveConvoController>();
    m_host.controller = m_controller.get();
    // The flag picks what a model lists: false for one-to-one conversations and groups, true for
    // secure rooms. Both models share one host.
    m_convos = std::make_unique<ConvoModel>(nullptr, false, &m_host);
    m_rooms = std::make_unique<ConvoModel>(nullptr, true, &m_host);
    m_controller->setModels(m_convos.get(), m_rooms.get());
}

void tst_ActiveConvoController::cleanup()
{
    // Pending worker results are delivered while their receivers still exist. The models then let
    // go of the conversation list while the controller is alive, since the host forwards their
    // callbacks to it. Only after that is anything destroyed.
    ModelThreads::deliver();
    m_convos->detachConvoList();
    m_rooms->detachConvoList();
    m_controller.reset();
    m_convos.reset();
    m_rooms.reset();
    // Destroying the models can leave further work and deleteLater() objects behind. No event loop
    // is running here to handle deferred deletes, so they are sent explicitly before the database
    // closes.
    ModelThreads::deliver();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The conversations' lists hold bare pointers to these messages, so the lists are emptied
    // before qDeleteAll() frees what they point at.
    for (TovraMessage *m : qAsConst(m_owned)) {
        if (m->convo)
            m->convo->messageList.clear();
    }
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

// The timestamp decides how recent the conversation counts in activateLastActiveConvo(). The
// result is null when contact() gives no user.
TovraConvo *tst_ActiveConvoController::peerConvo(
    const QString &name, qint64 timestamp, const QString &first, const QString &last)
{
    TovraUser *peer = contact(name);
    if (!peer)
        return nullptr;
    peer->firstName = first;
    peer->lastName = last;
    TovraConvo *convo = oneToOne(peer);
    convo->lastTimestamp = timestamp;
    return convo;
}

// Builds a room with one member, zed, and a purpose derived from the title: Lobby gets "purpose of
// Lobby". Timestamp and purpose are in place before synchronize() runs, and the tests expect the
// opened room to read "synced".
TovraConvo *tst_ActiveConvoController::room(
    const QString &id, const QString &title, qint64 timestamp)
{
    TovraConvo *convo
        = groupOrRoom(id, TovraConvo::Room, title, { contact(QStringLiteral("zed")) });
    convo->lastTimestamp = timestamp;
    convo->roomPurpose = QStringLiteral("purpose of ") + title;
    synchronize(convo);
    return convo;
}

// Both models get the same list and each shows only its own kind. Tests fill in the fields of
// their records before this call, so the models start out with those values.
void tst_ActiveConvoController::attach()
{
    m_convos->setConvoList(getConvoList());
    m_rooms->setConvoList(getConvoList());
}

// Opens a one-to-one from the first model and then a room from the second, through the same
// activateConvo(). The two records differ in title, kind and muting but not in state, so the
// second half can tell changed values from unchanged ones.
void tst_ActiveConvoController::activatesFromEitherModel()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    TovraConvo *lobby = room(QStringLiteral("R-lobby"), QStringLiteral("Lobby"), 200);
    bob->destructTime = 7200;
    bob->bor = 30;
    // convoNotifyMe() is expected to be true for this muted room. It is false while bob is open,
    // so the switch to the room flips the value and emits its signal once.
    lobby->setMuted(true);
    attach();
    ActiveConvoController &c = *m_controller;
    QCOMPARE(c.unreadMessages(), 0);
    QCOMPARE(c.convoState(), QString());
    SignalLog log(&c);

    c.activateConvo(bob->vGroupId());
    QCOMPARE(c.vgroupID(), bob->vGroupId());
    QCOMPARE(c.currentType(), ActiveConvoController::CONVERSATION);
    QVERIFY(!c.displayLanding());
    QCOMPARE(c.convoTitle(), QStringLiteral("bob"));
    QCOMPARE(c.convoTTL(), 7200);
    QCOMPARE(c.convoBOR(), 30);
    QCOMPARE(c.convoUsers().toStringList(), QStringList { "bob" });
    QVERIFY(!c.isSecureRoom());
    QVERIFY(!c.isConvoRoom());
    QCOMPARE(c.convoState(), QStringLiteral("synced")); // one-to-one counts as synced
    // landingChanged comes with the opening even though displayLanding() is already false in a new
    // controller, as the "lists not ready" row of lastActiveConvo() shows.
    QCOMPARE(log.count("landingChanged"), 1);
    QCOMPARE(log.count("currentConvoChanged"), 1);
    // The open conversation's messages are what "convoMessages" shows.
    QCOMPARE(ConvoModel::currentMessageModel(), c.currentItem()->messageModel());
    QCOMPARE(m_host.contextObject(QStringLiteral("convoMessages")),
        static_cast<QObject *>(c.currentItem()->messageModel()));

    // From here on the counts cover only the switch from bob to Lobby.
    log.clear();
    c.activateConvo(lobby->vGroupId());
    QCOMPARE(c.currentType(), ActiveConvoController::SECURE_ROOM);
    QCOMPARE(c.convoTitle(), QStringLiteral("Lobby"));
    QCOMPARE(c.convoPurpose(), QStringLiteral("purpose of Lobby"));
    QVERIFY(c.isSecureRoom());
    QVERIFY(c.convoNotifyMe());
    QCOMPARE(c.convoState(), QStringLiteral("synced"));
    // Only the values that changed announce themselves; the state stayed "synced".
    QCOMPARE(log.count("convoStateChanged"), 0);
    QCOMPARE(log.count("isSecureRoomChanged"), 1);
    QCOMPARE(log.count("convoNotifyMeChanged"), 1);
    QCOMPARE(log.count("convoTitleChanged"), 1);
}

void tst_ActiveConvoController::activatingTheOpenConvoEmitsNothing()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    attach();
    m_controller->activateConvo(bob->vGroupId());
    SignalLog log(m_controller.get());
    // The id equals the open one, so nothing is announced. An empty id would refresh instead, see
    // emptyIdRefreshesTheOpenConvo().
    m_controller->activateConvo(bob->vGroupId());
    QCOMPARE(log.emitted(), QStringList());
    // Nothing open and an empty id: equal as well.
    m_controller->deactivateAllConvos();
    // Drops the signals of the deactivation itself. With nothing open the controller's own id is
    // empty too, so the empty id counts as already active.
    log.clear();
    m_controller->activateConvo(QString());
    QCOMPARE(log.emitted(), QStringList());
}

void tst_ActiveConvoController::unknownConvoShowsLanding()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    attach();
    m_controller->activateConvo(bob->vGroupId());
    SignalLog log(m_controller.get());
    // An id that neither model lists closes bob and falls back to the landing page. The title goes
    // from "bob" to empty, which is why its signal fires as well.
    m_controller->activateConvo(QStringLiteral("no-such-convo"));
    QVERIFY(!m_controller->currentItem());
    QVERIFY(m_controller->displayLanding());
    QCOMPARE(m_controller->vgroupID(), QString());
    QCOMPARE(m_controller->convoTitle(), QString());
    QCOMPARE(log.count("landingChanged"), 1);
    QCOMPARE(log.count("currentConvoChanged"), 1);
    QCOMPARE(log.count("convoTitleChanged"), 1);
}

// A group just created is listed once its creation went out: asked for before, it opens when it
// arrives, unless something else was opened in between.
void tst_ActiveConvoController::convoListedLaterOpensOnArrival()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    const QList<TovraUser *> members { contact(QStringLiteral("zed")) };
    // Neither group is synchronized yet, so attach() does not list them and both ids are unknown
    // to the models at first.
    TovraConvo *first = groupOrRoom(QStringLiteral("G-first"), TovraConvo::Group, {}, members);
    TovraConvo *second = groupOrRoom(QStringLiteral("G-second"), TovraConvo::Group, {}, members);
    attach();
    ActiveConvoController &c = *m_controller;

    // The landing page shows and vgroupID() stays empty, but the controller remembers the request:
    // the test does not ask again before the group opens.
    c.activateConvo(first->vGroupId());
    QVERIFY(c.displayLanding());
    QCOMPARE(c.vgroupID(), QString());
    QVERIFY(synchronize(first));
    ModelThreads::deliver();
    // The new row may arrive through queued events, so the check retries while events are
    // processed.
    QTRY_COMPARE(c.vgroupID(), first->vGroupId());
    QVERIFY(!c.displayLanding());

    // Asked for, then another opened: the late one stays where it is listed.
    c.activateConvo(second->vGroupId());
    // Opening bob replaces the pending request for the second group.
    c.activateConvo(bob->vGroupId());
    QVERIFY(synchronize(second));
    ModelThreads::deliver();
    QCoreApplication::processEvents();
    QCOMPARE(c.vgroupID(), bob->vGroupId());
    // Proves that the second group did arrive. Without this, the check above would also pass if it
    // had never been listed.
    QVERIFY(m_convos->findItem(second->vGroupId()));
}

void tst_ActiveConvoController::emptyIdRefreshesTheOpenConvo()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    attach();
    m_controller->activateConvo(bob->vGroupId());
    SignalLog log(m_controller.get());
    // While a conversation is open, an empty id means refresh, not close. None of the mirrored
    // values differs afterwards, so currentConvoChanged is the only signal.
    m_controller->activateConvo(QString());
    QCOMPARE(m_controller->vgroupID(), bob->vGroupId());
    QCOMPARE(log.emitted(), QStringList { "currentConvoChanged" });
}

void tst_ActiveConvoController::vgroupIdPropertyActivates()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    attach();
    QSignalSpy changed(m_controller.get(), &ActiveConvoController::currentConvoChanged);
    // setProperty() returns false for a name the class does not declare, so this also checks that
    // vgroupID is a declared, writable property.
    QVERIFY(m_controller->setProperty("vgroupID", bob->vGroupId()));
    QCOMPARE(m_controller->property("vgroupID").toString(), bob->vGroupId());
    QCOMPARE(changed.count(), 1);
}

// There is at most one record of each kind, so the outcome depends on the ready flag and the two
// times alone. With 300 against 200 the conversation opens, with 200 against 300 the room. An
// empty expectation means that nothing happens, which is not the same as the landing page.
void tst_ActiveConvoController::lastActiveConvo_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<qint64>("convoTime"); // 0: no one-to-one conversation
    QTest::addColumn<qint64>("roomTime"); // 0: no room
    QTest::addColumn<QString>("opened"); // "bob", "Lobby", "" (nothing) or "landing"

    QTest::newRow("lists not ready") << false << qint64(300) << qint64(200) << "";
    QTest::newRow("conversation newer") << true << qint64(300) << qint64(200) << "bob";
    QTest::newRow("room newer") << true << qint64(200) << qint64(300) << "Lobby";
    // At 300 against 300 the room wins, so a conversation must be strictly newer to be preferred.
    QTest::newRow("tie opens the room") << true << qint64(300) << qint64(300) << "Lobby";
    QTest::newRow("only rooms") << true << qint64(0) << qint64(10) << "Lobby";
    QTest::newRow("only conversations") << true << qint64(10) << qint64(0) << "bob";
    QTest::newRow("neither") << true << qint64(0) << qint64(0) << "landing";
}

void tst_ActiveConvoController::lastActiveConvo()
{
    QFETCH(bool, ready);
    QFETCH(qint64, convoTime);
    QFETCH(qint64, roomTime);
    QFETCH(QString, opened);
    // A time of 0 leaves the record out altogether, so that model stays empty instead of holding a
    // row dated 0.
    if (convoTime)
        peerConvo(QStringLiteral("bob"), convoTime);
    if (roomTime)
        room(QStringLiteral("R-lobby"), QStringLiteral("Lobby"), roomTime);
    attach();
    m_controller->setListsReady(ready);
    // Started after setListsReady(), so that only activateLastActiveConvo() is measured.
    SignalLog log(m_controller.get());
    m_controller->activateLastActiveConvo();
    // Until the lists are ready the call does nothing: no signal and no landing page, although
    // both records exist in this row.
    if (opened.isEmpty()) {
        QCOMPARE(log.emitted(), QStringList());
        QVERIFY(!m_controller->displayLanding());
    } else if (opened == QLatin1String("landing")) {
        QVERIFY(!m_controller->currentItem());
        QVERIFY(m_controller->displayLanding());
        QCOMPARE(log.count("landingChanged"), 1);
    } else {
        QCOMPARE(m_controller->convoTitle(), opened);
        QVERIFY(!m_controller->displayLanding());
    }
}

// Closing a conversation resets its title, purpose, timer, member lists and room flag, but the
// state and the unread count keep the values of the conversation just closed. Code that reads
// those two must check separately whether anything is open.
void tst_ActiveConvoController::deactivateKeepsStateAndUnread()
{
    TovraConvo *lobby = room(QStringLiteral("R-lobby"), QStringLiteral("Lobby"), 100);
    lobby->unreadMessages = 4;
    lobby->destructTime = 600;
    attach();
    // Showing the landing page first makes the flag go from true to false when Lobby opens, so the
    // later checks look at a flag that was really switched.
    m_controller->activateLandingPage();
    m_controller->activateConvo(lobby->vGroupId());
    QCOMPARE(m_controller->unreadMessages(), 4);
    // The masters must be valid here, or finding them invalid after closing would prove nothing.
    QVERIFY(m_controller->convoMasters().isValid());
    SignalLog log(m_controller.get());
    m_controller->deactivateAllConvos();
    QVERIFY(!m_controller->currentItem());
    QCOMPARE(m_controller->convoState(), QStringLiteral("synced"));
    QCOMPARE(m_controller->unreadMessages(), 4);
    QCOMPARE(m_controller->convoTitle(), QString());
    QCOMPARE(m_controller->convoPurpose(), QString());
    QCOMPARE(m_controller->convoTTL(), 0);
    QVERIFY(!m_controller->convoMasters().isValid());
    QVERIFY(!m_controller->convoUsers().isValid());
    QVERIFY(!m_controller->isSecureRoom());
    QVERIFY(!m_controller->displayLanding()); // deactivating leaves the landing flag alone
    QCOMPARE(log.count("landingChanged"), 0);
    QCOMPARE(log.count("currentConvoChanged"), 1);
    QCOMPARE(log.count("convoStateChanged"), 0);
    QCOMPARE(log.count("unreadMessagesChanged"), 0);
    // Nothing open any more: a second call announces nothing.
    log.clear();
    m_controller->deactivateAllConvos();
    QCOMPARE(log.emitted(), QStringList());
}

void tst_ActiveConvoController::landingPageSignals()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    attach();
    SignalLog log(m_controller.get());
    m_controller->activateLandingPage();
    QCOMPARE(log.emitted(), QStringList { "landingChanged" }); // nothing was open
    m_controller->activateConvo(bob->vGroupId());
    log.clear();
    // This time bob is open, so showing the landing page also closes him and currentConvoChanged
    // joins landingChanged.
    m_controller->activateLandingPage();
    QVERIFY(m_controller->displayLanding());
    QCOMPARE(log.count("currentConvoChanged"), 1);
    QCOMPARE(log.count("landingChanged"), 1);
}

// Drafts are kept per conversation and survive a switch. bob's second text replaces his first,
// carol's draft stays empty, and going back to bob brings "hello bob" up again.
void tst_ActiveConvoController::drafts()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    TovraConvo *carol = peerConvo(QStringLiteral("carol"), 90);
    attach();
    ActiveConvoController &c = *m_controller;
    c.setDraftMessage(QStringLiteral("lost")); // nothing open: no conversation's draft changes
    c.activateConvo(bob->vGroupId());
    QCOMPARE(c.getDraftMessage(), QString());
    c.setDraftMessage(QStringLiteral("first"));
    c.setDraftMessage(QStringLiteral("hello bob"));
    c.activateConvo(carol->vGroupId());
    QCOMPARE(c.getDraftMessage(), QString());
    // With nothing open the draft reads as empty, while bob's own remains stored.
    c.activateLandingPage();
    QCOMPARE(c.getDraftMessage(), QString());
    c.activateConvo(bob->vGroupId());
    QCOMPARE(c.getDraftMessage(), QStringLiteral("hello bob"));

    QSignalSpy cleared(&c, &ActiveConvoController::draftCleared);
    c.clearCurrentDraft();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(c.getDraftMessage(), QString());
}

void tst_ActiveConvoController::messageSearches()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    const QStringList bodies { QStringLiteral("Good morning"), QStringLiteral("see the lake"),
        QStringLiteral("the LAKE again") };
    // Each message is 60 seconds older than the one before: for i = 2 the time is 1699999880. Ids
    // follow the index, so "the LAKE again" is msg-2.
    for (int i = 0; i < bodies.size(); ++i) {
        const QString id = QStringLiteral("msg-%1").arg(i);
        auto *m = new TovraInbox(TovraMessage::Downloaded, false, id, bob->vGroupID, 1000, 0,
            1700000000 - i * 60, 0, QStringLiteral("app-hash"), QStringLiteral("nobody"), 0);
        // cleanup() reaches the list it must empty through this pointer.
        m->convo = bob;
        m->msgClass = TovraMessage::ClassText;
        m->bodyText = bodies.at(i);
        m_owned.append(m);
        bob->messageList.addItem(id, m);
    }
    attach();
    // No conversation opened yet: no message model behind "convoMessages".
    QCOMPARE(m_controller->getFirstHit(QStringLiteral("lake")), -1);
    m_controller->activateConvo(bob->vGroupId());
    MessageModel *messages = ConvoModel::currentMessageModel();
    QVERIFY(messages);
    QCOMPARE(messages->rowCount(), 3);
    // Two bodies contain the word, one of them in capitals. The search must ignore case and return
    // the lowest matching row; the loop below checks that no earlier row matches, without relying
    // on a particular sort order.
    const int first = m_controller->getFirstHit(QStringLiteral("LAKE"));
    QVERIFY(first >= 0);
    QVERIFY(messages->data(messages->index(first), MessageModel::MsgRole)
                .toString()
                .contains(QStringLiteral("lake"), Qt::CaseInsensitive));
    for (int row = 0; row < first; ++row) {
        QVERIFY(!messages->data(messages->index(row), MessageModel::MsgRole)
                     .toString()
                     .contains(QStringLiteral("lake"), Qt::CaseInsensitive));
    }
    QCOMPARE(m_controller->getFirstHit(QStringLiteral("nowhere")), -1);
    // The id lookup ignores case as well: MSG-2 finds msg-2. An id that no row has, such as msg-9,
    // gives -1.
    const int byId = m_controller->getMessageFromId(QStringLiteral("MSG-2"));
    QVERIFY(byId >= 0);
    QCOMPARE(messages->data(messages->index(byId), MessageModel::MsgIdRole).toString(),
        QStringLiteral("msg-2"));
    QCOMPARE(m_controller->getMessageFromId(QStringLiteral("msg-9")), -1);
}

// "msg-" and "sg-1" are parts of stored ids, and "msg-123" starts with one. A partial match in
// either direction would therefore return a row where -1 is expected.
void tst_ActiveConvoController::messageIdsMatchWhole_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found"); // empty: no row
    QTest::newRow("exact") << "msg-1"
                           << "msg-1";
    QTest::newRow("other case") << "MSG-12"
                                << "msg-12";
    QTest::newRow("a part of two ids") << "msg-"
                                       << "";
    QTest::newRow("a prefix of a newer id") << "sg-1"
                                            << "";
    QTest::newRow("longer than any id") << "msg-123"
                                        << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_ActiveConvoController::messageIdsMatchWhole()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    // "msg-12" is the newer (row 0), so a substring match of "msg-1" would land on it.
    const QStringList ids { QStringLiteral("msg-12"), QStringLiteral("msg-1") };
    // msg-12 gets the time 1700000000 and msg-1 gets 1699999940, one minute older.
    for (int i = 0; i < ids.size(); ++i) {
        auto *m = new TovraInbox(TovraMessage::Downloaded, false, ids.at(i), bob->vGroupID, 1000, 0,
            1700000000 - i * 60, 0, QStringLiteral("app-hash"), QStringLiteral("nobody"), 0);
        m->convo = bob;
        m->msgClass = TovraMessage::ClassText;
        m->bodyText = QStringLiteral("text");
        m_owned.append(m);
        bob->messageList.addItem(ids.at(i), m);
    }
    attach();
    // Nothing open yet: no row for any id.
    QCOMPARE(m_controller->getMessageFromId(QStringLiteral("msg-1")), -1);
    m_controller->activateConvo(bob->vGroupId());
    MessageModel *messages = ConvoModel::currentMessageModel();
    QVERIFY(messages);
    QCOMPARE(messages->rowCount(), 2);
    const int row = m_controller->getMessageFromId(asked);
    if (found.isEmpty()) {
        QCOMPARE(row, -1);
        // Cases without an expected id end here, since row -1 has no data to compare.
        return;
    }
    QVERIFY(row >= 0);
    QCOMPARE(messages->data(messages->index(row), MessageModel::MsgIdRole).toString(), found);
}

void tst_ActiveConvoController::messageUnlockActsOnTheOpenConvoOnly()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    TovraConvo *carol = peerConvo(QStringLiteral("carol"), 90);
    // Both conversations have unread messages, so either one would have something to mark as read.
    bob->unreadMessages = 2;
    carol->unreadMessages = 3;
    attach();
    // Nothing open: nothing moves.
    m_controller->messageUnlock(bob->vGroupId(), 1700000042, 5);
    QCOMPARE(bob->lastReadTimestamp, qint64(0));
    m_controller->activateConvo(bob->vGroupId());
    // A cover of another conversation leaves both read marks alone.
    m_controller->messageUnlock(carol->vGroupId(), 1700000042, 5);
    QCOMPARE(bob->lastReadTimestamp, qint64(0));
    QCOMPARE(carol->lastReadTimestamp, qint64(0));
    // The read mark is the first number times 1000000 plus the second: 1700000042 and 5 give
    // 1700000042000005.
    m_controller->messageUnlock(bob->vGroupId(), 1700000042, 5);
    QCOMPARE(bob->lastReadTimestamp, qint64(1700000042000005));
    QCOMPARE(carol->lastReadTimestamp, qint64(0));
}

// First and last name are joined by a space, which stays when the last name is missing, hence "Bob
// ". A last name alone is not enough, and the user name is shown instead.
void tst_ActiveConvoController::currentConvoName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one-to-one, first and last name") << "one-to-one"
                                                     << "Bob"
                                                     << "Builder"
                                                     << "Bob Builder";
    QTest::newRow("one-to-one, first name only") << "one-to-one"
                                                 << "Bob"
                                                 << ""
                                                 << "Bob ";
    QTest::newRow("one-to-one, last name only: the user name") << "one-to-one"
                                                               << ""
                                                               << "Builder"
                                                               << "bob";
    QTest::newRow("room: its title") << "room"
                                     << ""
                                     << ""
                                     << "Lobby";
    // The test hands over carol before bob, yet the expected name is in alphabetical order and
    // includes alice, the signed-in user.
    QTest::newRow("group: members and self by user name") << "group"
                                                          << ""
                                                          << ""
                                                          << "alice, bob, carol";
    QTest::newRow("nothing open") << "none"
                                  << ""
                                  << ""
                                  << "";
}

void tst_ActiveConvoController::currentConvoName()
{
    QFETCH(QString, kind);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // Stays empty for the kind "none"; activating an empty id with nothing open leaves everything
    // closed.
    QString id;
    if (kind == QLatin1String("one-to-one")) {
        id = peerConvo(QStringLiteral("bob"), 100, first, last)->vGroupId();
    } else if (kind == QLatin1String("room")) {
        id = room(QStringLiteral("R-lobby"), QStringLiteral("Lobby"), 100)->vGroupId();
    } else if (kind == QLatin1String("group")) {
        TovraConvo *group = groupOrRoom(QStringLiteral("G-name"), TovraConvo::Group, QString(),
            { contact(QStringLiteral("carol")), contact(QStringLiteral("bob")) });
        // An unsynchronized group is not listed, so the activation below would not find it.
        QVERIFY(synchronize(group));
        id = group->vGroupId();
    }
    attach();
    m_controller->activateConvo(id);
    // Separates a conversation that failed to open from one that opened with a wrong name.
    QCOMPARE(m_controller->currentItem() != nullptr, kind != QLatin1String("none"));
    QTEST(m_controller->getCurrentConvoName(), "expected");
}

void tst_ActiveConvoController::notifyList()
{
    TovraConvo *group = groupOrRoom(QStringLiteral("G-notify"), TovraConvo::Group, QString(),
        { contact(QStringLiteral("bob")), contact(QStringLiteral("carol")) });
    QVERIFY(synchronize(group));
    TovraConvo *peer = peerConvo(QStringLiteral("dan"), 100);
    attach();
    QCOMPARE(m_controller->convoNotifyList(), QStringList()); // nothing open
    m_controller->activateConvo(group->vGroupId());
    // The conversation record's list: "@all" first, then its mention names (the signed-in user
    // at least).
    const QStringList names = m_controller->convoNotifyList();
    // Comparing with the record's own list checks that the controller passes it on unchanged; the
    // checks that follow pin down its content.
    QCOMPARE(names, group->getMentionNames());
    QVERIFY(names.size() >= 2);
    QCOMPARE(names.first(), QStringLiteral("@all"));
    QVERIFY(names.contains(QStringLiteral("@alice")));
    // The list must also be reachable by property name, with the same content.
    QCOMPARE(m_controller->property("convoNotifyList").toStringList(), names);
    m_controller->activateConvo(peer->vGroupId());
    QCOMPARE(m_controller->convoNotifyList(), QStringList()); // one-to-one: none
}

void tst_ActiveConvoController::openRowDeleted()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    TovraConvo *carol = peerConvo(QStringLiteral("carol"), 90);
    attach();
    m_controller->activateConvo(bob->vGroupId());
    // Started once bob is open, so the single currentConvoChanged counted at the end covers both
    // deletions: none from carol's and one from bob's.
    SignalLog log(m_controller.get());
    QSignalSpy deleted(m_convos.get(), &ConvoModel::signalConvoDeleted);

    // Another conversation going leaves the open one as it is.
    // The list gives a deleted record up; as its owners do, the test hands it to the reaping.
    ModelThreads::onWorker([&] {
        carol->deleteFromDatabase(5, false);
        carol->reap();
    });
    // The deletion ran on the worker, so its notice has to be delivered to this thread before the
    // model's signal can be counted.
    ModelThreads::deliver();
    QTRY_COMPARE(deleted.count(), 1);
    // The second argument tells whether the deleted row was the open one: false for carol here,
    // true for bob below.
    QCOMPARE(deleted.at(0).at(1).toBool(), false);
    QCOMPARE(m_controller->vgroupID(), bob->vGroupId());

    ModelThreads::onWorker([&] {
        bob->deleteFromDatabase(5, false);
        bob->reap();
    });
    ModelThreads::deliver();
    QTRY_COMPARE(deleted.count(), 2);
    QCOMPARE(deleted.at(1).at(1).toBool(), true);
    QVERIFY(!m_controller->currentItem());
    QCOMPARE(m_controller->vgroupID(), QString());
    QCOMPARE(log.count("currentConvoChanged"), 1);
    QCOMPARE(m_controller->convoTitle(), QString());
    // The row is gone later; nothing still points at it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With no open item both getters answer with an empty string and do not touch the deleted row.
    QCOMPARE(m_controller->getCurrentConvoName(), QString());
    QCOMPARE(m_controller->getDraftMessage(), QString());
}

// The call info is empty in two different situations: nothing is open, or the open conversation
// holds no call messages.
void tst_ActiveConvoController::callInfoWithoutConvo()
{
    TovraConvo *bob = peerConvo(QStringLiteral("bob"), 100);
    attach();
    QVERIFY(m_controller->activeCallInfo().isEmpty());
    m_controller->activateConvo(bob->vGroupId());
    QVERIFY(m_controller->activeCallInfo().isEmpty()); // no call messages
}

// Supplies main() with the application object that event delivery in these tests depends on. The
// moc output is included below the class because a Q_OBJECT class defined in a source file needs
// its generated code in the same unit.
QTEST_MAIN(tst_ActiveConvoController)
#include "tst_ActiveConvoController.moc"
