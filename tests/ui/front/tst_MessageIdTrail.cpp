// The former ids of the open conversation's own new messages: a request naming the temporary id
// of a message that has since taken the server's id resolves to the server's id; other rows and
// other ids are left alone. Rows of a plain item model, and a sent message of a conversation in
// the real message model on a temporary store.

#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraMessageList.h"
#include "ui/front/messages/MessageIdTrail.h"
#include "ui/models/MessageModel.h"
#include "ui/models/RecordingViewModelHost.h"
#include "ui/models/WorkerSupport.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QtTest>

namespace {

QStandardItem *messageRow(const QString &id, bool inbox, bool sent)
{
    auto *item = new QStandardItem;
    item->setData(id, MessageModel::MsgIdRole);
    item->setData(inbox, MessageModel::MsgInboxRole);
    item->setData(sent, MessageModel::SentMsgRole);
    return item;
}

} // namespace

class tst_MessageIdTrail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void resolvesTheServersId_data();
    void resolvesTheServersId();
    void followsOnlyTheModelItWasGiven();
    void followsRowsThatMove();
    void sentMessageOfTheMessageModel();

private:
    ModelTest::Fixture m_fixture;
};

void tst_MessageIdTrail::resolvesTheServersId_data()
{
    QTest::addColumn<bool>("inbox");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("resolved"); // what "t-1" resolves to once the row shows "s-1"
    QTest::newRow("own, being sent") << false << false << QStringLiteral("s-1");
    QTest::newRow("own, already sent") << false << true << QStringLiteral("t-1");
    QTest::newRow("received") << true << false << QStringLiteral("t-1");
}

void tst_MessageIdTrail::resolvesTheServersId()
{
    QFETCH(bool, inbox);
    QFETCH(bool, sent);
    QFETCH(QString, resolved);
    QStandardItemModel model;
    QAbstractItemModelTester tester(&model);
    model.appendRow(messageRow(QStringLiteral("old"), true, false));
    MessageIdTrail trail;
    trail.follow(&model);
    model.insertRow(0, messageRow(QStringLiteral("t-1"), inbox, sent));
    QCOMPARE(trail.resolve(QStringLiteral("t-1")), QStringLiteral("t-1"));

    model.item(0)->setData(QStringLiteral("s-1"), MessageModel::MsgIdRole);
    QCOMPARE(trail.resolve(QStringLiteral("t-1")), resolved);
    QCOMPARE(trail.resolve(QStringLiteral("s-1")), QStringLiteral("s-1"));
    QCOMPARE(trail.resolve(QStringLiteral("old")), QStringLiteral("old"));
    // A later change of another role learns nothing new.
    model.item(0)->setData(true, MessageModel::SentMsgRole);
    QCOMPARE(trail.resolve(QStringLiteral("s-1")), QStringLiteral("s-1"));
}

void tst_MessageIdTrail::followsOnlyTheModelItWasGiven()
{
    QStandardItemModel first;
    QStandardItemModel second;
    MessageIdTrail trail;
    trail.follow(&first);
    first.appendRow(messageRow(QStringLiteral("t-1"), false, false));
    trail.follow(&second);
    second.appendRow(messageRow(QStringLiteral("t-2"), false, false));
    // The conversation that is no longer open is not followed.
    first.item(0)->setData(QStringLiteral("s-1"), MessageModel::MsgIdRole);
    second.item(0)->setData(QStringLiteral("s-2"), MessageModel::MsgIdRole);
    QCOMPARE(trail.resolve(QStringLiteral("t-1")), QStringLiteral("t-1"));
    QCOMPARE(trail.resolve(QStringLiteral("t-2")), QStringLiteral("s-2"));
    // What was learnt stays when another conversation opens.
    trail.follow(nullptr);
    QCOMPARE(trail.resolve(QStringLiteral("t-2")), QStringLiteral("s-2"));
}

void tst_MessageIdTrail::followsRowsThatMove()
{
    QStandardItemModel model;
    MessageIdTrail trail;
    trail.follow(&model);
    model.appendRow(messageRow(QStringLiteral("t-1"), false, false));
    model.appendRow(messageRow(QStringLiteral("t-2"), false, false));
    // Newer rows arrive above; a removed row is forgotten.
    model.insertRow(0, messageRow(QStringLiteral("in"), true, false));
    model.removeRow(1);
    model.item(1)->setData(QStringLiteral("s-2"), MessageModel::MsgIdRole);
    QCOMPARE(trail.resolve(QStringLiteral("t-2")), QStringLiteral("s-2"));
    QCOMPARE(trail.resolve(QStringLiteral("t-1")), QStringLiteral("t-1"));
}

// The message model shows a new message under its temporary id; the server's answer re-keys it.
void tst_MessageIdTrail::sentMessageOfTheMessageModel()
{
    using TovraCore::TovraConvo;
    using TovraCore::TovraMessage;
    using TovraCore::TovraOutbox;
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraCore::TovraUser::getSelfUser());
    auto *convo
        = new TovraConvo(QStringLiteral("Gtrail"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    QVERIFY(convo->id != -1);
    RecordingViewModelHost host;
    MessageModel model(nullptr, nullptr);
    model.setState(MessageModel::Running);
    model.setViewModelHost(&host);
    model.setMessageList(&convo->messageList);
    MessageIdTrail trail;
    trail.follow(&model);

    const qint32 now = qint32(QDateTime::currentSecsSinceEpoch());
    auto *sent = new TovraOutbox(TovraMessage::Unsent, now, 0, 1000, QByteArray("key"),
        QStringLiteral("t-1"), 3600, 0, QStringLiteral("self-hash"), QStringLiteral("self-app"), 0);
    sent->convo = convo;
    sent->vGroupID = convo->vGroupID;
    sent->msgClass = TovraMessage::ClassText;
    sent->bodyText = QStringLiteral("just sent");
    convo->messageList.addItem(QStringLiteral("t-1"), sent);
    ModelThreads::deliver();
    QTRY_COMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0), MessageModel::MsgIdRole).toString(), QStringLiteral("t-1"));

    sent->setServerIds(QStringLiteral("s-1"), now + 1, 5);
    ModelThreads::deliver();
    QTRY_COMPARE(
        model.data(model.index(0), MessageModel::MsgIdRole).toString(), QStringLiteral("s-1"));
    QCOMPARE(convo->findMessage(QStringLiteral("t-1")), nullptr);
    QCOMPARE(convo->findMessage(trail.resolve(QStringLiteral("t-1"))), sent);

    model.shutDown();
    convo->messageList.clear();
    delete sent;
    m_fixture.closeDatabase();
}

QTEST_GUILESS_MAIN(tst_MessageIdTrail)
#include "tst_MessageIdTrail.moc"
