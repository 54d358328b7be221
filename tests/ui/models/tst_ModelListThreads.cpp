// The list models against their store lists when both threads write: a worker adds and removes
// records under the list's write lock as fast as it can while the GUI thread reads the list and
// the model and removes records of its own. Each record is listed once and never comes back, so
// a change the model handles out of the list's order leaves a row for good. The model must end
// with exactly the list's records, and no thread may wait for the other for ever.

#include "ConvoTestSupport.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraConvoList.h"
#include "core/store/TovraMessageList.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageModel.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

constexpr qint32 kBaseTime = 1700000000;
// Generous: the worker needs well under a second; only a deadlock comes near it.
constexpr int kDeadlockMs = 120000;
constexpr int kLateBy = 8;

// One model and the list it follows, with the records the worker lists, in order.
struct Subject
{
    TovraNotifyList *list = nullptr;
    std::unique_ptr<QAbstractItemModel> model;
    int keyRole = 0;
    QVector<QPair<QString, TovraDBObject *>> records;
    std::function<void()> attach;
    std::function<void()> detach;
    // What the key role shows for a list key, where that is not the key itself.
    QHash<QString, QString> shownAs;
};

QStringList modelKeys(const Subject &subject)
{
    QStringList keys;
    const QAbstractItemModel &model = *subject.model;
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(model.data(model.index(row, 0), subject.keyRole).toString());
    keys.sort();
    return keys;
}

QStringList listKeys(const Subject &subject)
{
    QStringList keys;
    for (const QString &key : subject.list->getKeys())
        keys.append(subject.shownAs.value(key, key));
    keys.sort();
    return keys;
}

} // namespace

class tst_ModelListThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void modelEndsEqualToTheList_data();
    void modelEndsEqualToTheList();

private:
    Subject messages(int count);
    Subject conversations(int count);
    Subject users(int count);

    ModelTest::Fixture m_fixture;
    TovraConvo *m_convo = nullptr;
    TovraMessageList m_messageList;
    TovraConvoList m_convoList;
    TovraNotifyList m_userList;
    QList<TovraMessage *> m_owned;
};

void tst_ModelListThreads::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

void tst_ModelListThreads::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_convo = new TovraConvo(
        QStringLiteral("Gthreads"), QString(), {}, 3600, TovraConvo::Group, true, 0);
}

void tst_ModelListThreads::cleanup()
{
    ModelThreads::deliver();
    m_messageList.clear();
    m_convoList.clear();
    m_userList.clear();
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

Subject tst_ModelListThreads::messages(int count)
{
    Subject subject;
    auto *model = new MessageModel(nullptr, nullptr);
    model->setState(MessageModel::Running);
    subject.model.reset(model);
    subject.list = &m_messageList;
    subject.keyRole = MessageModel::MsgIdRole;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'));
        auto *m = new TovraInbox(TovraMessage::Downloaded, false, id, m_convo->vGroupID, 1000, 0,
            kBaseTime + i, 0, QStringLiteral("app-hash"), QStringLiteral("nobody"), 0);
        m->convo = m_convo;
        m->msgClass = TovraMessage::ClassText;
        m->bodyText = QStringLiteral("body ") + id;
        m_owned.append(m);
        subject.records.append({ id, m });
    }
    subject.attach = [this, model] { model->setMessageList(&m_messageList); };
    subject.detach = [model] { model->setMessageList(nullptr); };
    return subject;
}

Subject tst_ModelListThreads::conversations(int count)
{
    Subject subject;
    auto *model = new ConvoModel(nullptr, false, nullptr);
    subject.model.reset(model);
    subject.list = &m_convoList;
    subject.keyRole = ConvoModel::VGroupIdRole;
    for (int i = 0; i < count; ++i) {
        TovraUser *peer = ConvoTest::contact(QStringLiteral("peer%1").arg(i));
        TovraConvo *convo = peer ? ConvoTest::oneToOne(peer) : nullptr;
        if (convo)
            subject.records.append({ convo->vGroupId(), convo });
    }
    subject.attach = [this, model] { model->setConvoList(&m_convoList); };
    subject.detach = [model] { model->detachConvoList(); };
    return subject;
}

// The user directory keyed as the program keys its user list: by the user's id hash.
Subject tst_ModelListThreads::users(int count)
{
    Subject subject;
    auto *model = new TovraUserDirectoryModel;
    subject.model.reset(model);
    subject.list = &m_userList;
    subject.keyRole = UserListModel::UserNameRole;
    for (int i = 0; i < count; ++i) {
        TovraUser *user = ConvoTest::contact(QStringLiteral("person%1").arg(i));
        if (!user)
            continue;
        subject.records.append({ user->userIDHash, user });
        subject.shownAs.insert(user->userIDHash, user->getUserName());
    }
    subject.attach = [this, model] { model->setUserList(&m_userList); };
    subject.detach = [model] { model->detachUserList(); };
    return subject;
}

void tst_ModelListThreads::modelEndsEqualToTheList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    // Changes also of records the GUI thread may have taken off the list already.
    QTest::addColumn<bool>("lateChanges");
    QTest::newRow("messages") << "messages" << 4000 << false;
    QTest::newRow("messages, late changes") << "messages" << 4000 << true;
    QTest::newRow("conversations") << "conversations" << 600 << false;
    QTest::newRow("conversations, late changes") << "conversations" << 600 << true;
    QTest::newRow("users") << "users" << 600 << false;
    QTest::newRow("users, late changes") << "users" << 600 << true;
}

void tst_ModelListThreads::modelEndsEqualToTheList()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(bool, lateChanges);
    Subject subject = kind == QLatin1String("messages") ? messages(count)
        : kind == QLatin1String("conversations")        ? conversations(count)
                                                        : users(count);
    QCOMPARE(subject.records.size(), count);
    // No item-model tester here: its full check after every change makes thousands of rounds
    // quadratic. The models' own tests run under it.
    subject.attach();

    // The worker lists every record once, announces a change of some and takes back every fourth
    // one it listed two steps before; the GUI thread takes every third one it sees listed. Only
    // records the GUI thread leaves alone are changed. With late changes the worker also
    // announces a change of the record it listed kLateBy steps before, which either thread may
    // have taken off the list already: the list stays quiet about it, and the model must not
    // bring it back.
    TovraNotifyList *list = subject.list;
    const auto records = subject.records;
    std::atomic<int> listed { 0 };
    std::unique_ptr<QThread> worker(QThread::create([list, records, lateChanges, &listed] {
        for (int i = 0; i < records.size(); ++i) {
            list->addItem(records.at(i).first, records.at(i).second);
            listed.store(i + 1);
            if (i % 4 == 3)
                list->removeItem(records.at(i - 2).first);
            else if (i % 4 == 1 && i % 3 != 0)
                list->emitChangedItem(records.at(i).second);
            if (lateChanges && i >= kLateBy)
                list->emitChangedItem(records.at(i - kLateBy).second);
        }
    }));
    QSignalSpy finished(worker.get(), &QThread::finished);

    QHash<QString, int> order;
    for (int i = 0; i < records.size(); ++i)
        order.insert(records.at(i).first, i);
    int guiRemovals = 0;
    const auto readAndTake = [&] {
        const QAbstractItemModel &model = *subject.model;
        if (model.rowCount() > 0)
            model.data(model.index(0, 0), subject.keyRole);
        const QStringList keys = list->getKeys();
        for (const QString &key : keys) {
            if (order.value(key) % 3 == 0 && list->removeItem(key))
                ++guiRemovals;
        }
    };
    QTimer reader;
    reader.setInterval(0);
    connect(&reader, &QTimer::timeout, this, readAndTake);
    reader.start();
    worker->start();
    QVERIFY2(finished.wait(kDeadlockMs), "the worker never finished: a thread waits for ever");
    reader.stop();
    readAndTake();
    QCOMPARE(listed.load(), count);
    QVERIFY(guiRemovals > 0);

    QTRY_COMPARE(modelKeys(subject), listKeys(subject));
    QVERIFY(subject.model->rowCount() > 0);
    subject.detach();
}

QTEST_MAIN(tst_ModelListThreads)
#include "tst_ModelListThreads.moc"
