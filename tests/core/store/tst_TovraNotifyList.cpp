/*
 * Pins down how the keyed lists store records and announce them. A list keeps record pointers in
 * key order under a lock that its holder may take again, and it signals additions, changes and
 * removals; spies or receivers count these signals. The rule behind most slots is that a change is
 * announced only for a record that is listed and has notification switched on. Later slots cover
 * threads, the lock by itself, and the role tables of the lists for users, conversations and
 * messages.
 */
#include "core/store/TovraConvoList.h"
#include "core/store/TovraDBObject.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraMessageList.h"
#include "core/store/TovraNotifyList.h"
#include "core/store/TovraRecursiveRWLock.h"
#include "core/store/TovraUserList.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// A minimal record for the lists. The notify flag decides whether a list announces the record, and
// the tests set it here or change it later on the object.
class Item : public TovraDBObject
{
public:
    explicit Item(int rowId = -1, bool notify = true)
    {
        id = rowId;
        notifyEnabled = notify;
    }
    void emptyHook() override { }
};

// Receives the list's signals on the thread it lives on.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<TovraDBObject *> added;
    QList<Qt::HANDLE> threads;
public slots:
    void onAdded(TovraDBObject *item)
    {
        added.append(item);
        // Noted while the slot runs, so that a test can tell which thread the signal was delivered
        // on.
        threads.append(QThread::currentThreadId());
    }
};

} // namespace

class tst_TovraNotifyList : public QObject
{
    Q_OBJECT

private slots:
    void addFindRemove();
    void silentItemsAreStoredNotAnnounced();
    void onlyListedRecordsAreAnnounced();
    void removalWhileSilencedIsAnnounced();
    void replaceKeepsOrderAndAnnouncesNew();
    void renameMovesItem();
    void clearIsSilent();
    void snapshotsInKeyOrder();
    void getItemsHoldsLockUntilUnlock();
    void signalsFromAnotherThread();
    void directReceiverMayReadList();
    void recursiveLockNesting();
    void roleTables();
    void searchItemsCarriesMap();
    void globalListsAreSingletons();
};

void tst_TovraNotifyList::addFindRemove()
{
    TovraNotifyList list;
    QSignalSpy added(&list, &TovraNotifyList::addedItem);
    QSignalSpy deleted(&list, &TovraNotifyList::deletedItem);
    Item a;
    list.addItem(QStringLiteral("a"), &a);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<TovraDBObject *>(), &a);
    QCOMPARE(list.findItem(QStringLiteral("a")), &a);
    QCOMPARE(list.count(), 1);
    // An unknown key gives nullptr and no signal.
    QCOMPARE(list.removeItem(QStringLiteral("missing")), nullptr);
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(list.removeItem(QStringLiteral("a")), &a);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(list.count(), 0);
    // Null items are stored, never announced.
    list.addItem(QStringLiteral("null"), nullptr);
    QCOMPARE(list.count(), 1);
    QCOMPARE(added.count(), 1);
    list.emitChangedItem(nullptr);
    // Here nullptr is the stored item itself. The result looks the same as for an unknown key, so
    // a caller cannot tell the two apart by it.
    QCOMPARE(list.removeItem(QStringLiteral("null")), nullptr);
    QCOMPARE(deleted.count(), 1);
}

void tst_TovraNotifyList::silentItemsAreStoredNotAnnounced()
{
    TovraNotifyList list;
    QSignalSpy added(&list, &TovraNotifyList::addedItem);
    QSignalSpy changed(&list, &TovraNotifyList::changedItem);
    QSignalSpy deleted(&list, &TovraNotifyList::deletedItem);
    Item quiet(-1, false);
    list.addItem(QStringLiteral("q"), &quiet);
    QCOMPARE(list.findItem(QStringLiteral("q")), &quiet);
    // Lookups and snapshots include silent records; the flag affects the signals alone. No
    // unlock() follows this call, unlike after getItems(false).
    QCOMPARE(list.getItems(true), QList<TovraDBObject *>({ &quiet }));
    list.emitChangedItem(&quiet);
    list.emitAddedItem(&quiet);
    QCOMPARE(list.removeItem(QStringLiteral("q")), &quiet);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent.
    QCOMPARE(added.count() + changed.count() + deleted.count(), 0);

    Item loud;
    list.addItem(QStringLiteral("l"), &loud);
    list.emitAddedItem(&loud);
    list.emitChangedItem(&loud);
    // One signal comes from addItem and one from the explicit emitAddedItem: announcing a listed
    // record again is allowed.
    QCOMPARE(added.count(), 2);
    QCOMPARE(changed.count(), 1);
}

void tst_TovraNotifyList::onlyListedRecordsAreAnnounced()
{
    TovraNotifyList list;
    QSignalSpy added(&list, &TovraNotifyList::addedItem);
    QSignalSpy changed(&list, &TovraNotifyList::changedItem);
    QSignalSpy deleted(&list, &TovraNotifyList::deletedItem);
    Item a, never;
    list.addItem(QStringLiteral("a"), &a);
    list.emitChangedItem(&a);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.removeItem(QStringLiteral("a")), &a);
    QCOMPARE(deleted.count(), 1);
    // A worker that still held the record announces it after its removal: nobody hears it.
    list.emitChangedItem(&a);
    list.emitAddedItem(&a);
    list.emitChangedItem(&never);
    list.emitAddedItem(&never);
    // Both counts still stand at 1: neither the removed record nor the one that was never listed
    // got through.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(added.count(), 1);

    // Renamed keeps it listed; replaced under its key does not.
    Item b, c;
    list.addItem(QStringLiteral("temp"), &b);
    list.renameItem(QStringLiteral("temp"), QStringLiteral("server"));
    list.emitChangedItem(&b);
    QCOMPARE(changed.count(), 2);
    // Puts c in b's place. b is then under no key at all, so its next change goes unheard and the
    // count stays at 2.
    list.addItem(QStringLiteral("server"), &c);
    list.emitChangedItem(&b);
    QCOMPARE(changed.count(), 2);
    // Listed under two keys, it stays listed until both are gone.
    list.addItem(QStringLiteral("x"), &c);
    // c is under two keys by now. With "server" gone it is still listed as "x", so its change is
    // heard and the count becomes 3.
    list.removeItem(QStringLiteral("server"));
    list.emitChangedItem(&c);
    QCOMPARE(changed.count(), 3);
    list.removeItem(QStringLiteral("x"));
    list.emitChangedItem(&c);
    QCOMPARE(changed.count(), 3);
    list.addItem(QStringLiteral("c"), &c);
    // clear() sends no signals but ends the listing as well: the change announced next is not
    // heard.
    list.clear();
    list.emitChangedItem(&c);
    QCOMPARE(changed.count(), 3);
}

void tst_TovraNotifyList::removalWhileSilencedIsAnnounced()
{
    TovraNotifyList list;
    QSignalSpy deleted(&list, &TovraNotifyList::deletedItem);
    QSignalSpy changed(&list, &TovraNotifyList::changedItem);
    // Announced once, then silenced while a fold works on it, and removed meanwhile.
    Item shown;
    list.addItem(QStringLiteral("s"), &shown);
    // Switching the flag off after the addition does not cancel the removal signal. Those who were
    // told of the record must also learn that it is gone, or they would go on using it.
    shown.notifyEnabled = false;
    QCOMPARE(list.removeItem(QStringLiteral("s")), &shown);
    QCOMPARE(deleted.count(), 1);
    // The fold's end announces its change: the record is gone, so nobody hears it.
    shown.notifyEnabled = true;
    list.emitChangedItem(&shown);
    QCOMPARE(changed.count(), 0);
    // Never announced: its removal stays as quiet as the rest of it.
    Item quiet(-1, false);
    list.addItem(QStringLiteral("q"), &quiet);
    QCOMPARE(list.removeItem(QStringLiteral("q")), &quiet);
    QCOMPARE(deleted.count(), 1);
}

void tst_TovraNotifyList::replaceKeepsOrderAndAnnouncesNew()
{
    TovraNotifyList list;
    // The records are declared after the list and so are destroyed before it, while some are still
    // listed. The list's destructor must therefore not touch its items.
    Item a, b, c;
    list.addItem(QStringLiteral("1"), &a);
    list.addItem(QStringLiteral("2"), &b);
    // The spies start after the first two additions, so the counts below belong to the replacement
    // alone.
    QSignalSpy added(&list, &TovraNotifyList::addedItem);
    QSignalSpy deleted(&list, &TovraNotifyList::deletedItem);
    list.addItem(QStringLiteral("1"), &c);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<TovraDBObject *>(), &c);
    // The replaced record goes without a deletion signal; a receiver has to work with the addition
    // of the new one.
    QCOMPARE(deleted.count(), 0);
    // c takes over the place of key "1", ahead of b under "2".
    QCOMPARE(list.getItems(true), QList<TovraDBObject *>({ &c, &b }));
    // Adding the same record under its own key again is announced once more; the list does not
    // filter repeats.
    list.addItem(QStringLiteral("1"), &c);
    QCOMPARE(added.count(), 2);
}

void tst_TovraNotifyList::renameMovesItem()
{
    TovraNotifyList list;
    Item a, b;
    list.addItem(QStringLiteral("temp-1"), &a);
    list.addItem(QStringLiteral("server-9"), &b);
    QSignalSpy any(&list, &TovraNotifyList::deletedItem);
    list.renameItem(QStringLiteral("absent"), QStringLiteral("x"));
    QCOMPARE(list.count(), 2);
    // The new key is already taken by b. a takes it over and b drops out, so the count falls from
    // 2 to 1, and no deletion is signalled for b.
    list.renameItem(QStringLiteral("temp-1"), QStringLiteral("server-9"));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.findItem(QStringLiteral("server-9")), &a);
    QCOMPARE(list.findItem(QStringLiteral("temp-1")), nullptr);
    QCOMPARE(any.count(), 0);
}

void tst_TovraNotifyList::clearIsSilent()
{
    TovraNotifyList list;
    Item a, b;
    list.addItem(QStringLiteral("a"), &a);
    list.addItem(QStringLiteral("b"), &b);
    QSignalSpy deleted(&list, &TovraNotifyList::deletedItem);
    list.clear();
    QCOMPARE(list.count(), 0);
    QCOMPARE(deleted.count(), 0);
}

void tst_TovraNotifyList::snapshotsInKeyOrder()
{
    TovraNotifyList list;
    Item a, b, c;
    list.addItem(QStringLiteral("b"), &b);
    list.addItem(QStringLiteral("C"), &c); // upper case sorts first (UTF-16 order)
    list.addItem(QStringLiteral("a"), &a);
    // The keys come back sorted, not in the order b, C, a in which they were added.
    QCOMPARE(list.getKeys(), QStringList({ "C", "a", "b" }));
    QCOMPARE(list.getItems(true), QList<TovraDBObject *>({ &c, &a, &b }));
}

void tst_TovraNotifyList::getItemsHoldsLockUntilUnlock()
{
    TovraNotifyList list;
    Item a;
    list.addItem(QStringLiteral("a"), &a);
    QSemaphore done;
    TovraDBObject *seen = nullptr;
    // The returned items are ignored here; what matters is that the call leaves the list locked
    // for this thread.
    list.getItems(false);
    list.getItems(false); // taken twice on this thread: two unlocks needed
    std::unique_ptr<QThread> reader(QThread::create([&] {
        seen = list.findItem(QStringLiteral("a"));
        done.release();
    }));
    reader->start();
    // With a timeout of 0 this looks at the semaphore without waiting. The reader releases it
    // after findItem, which has to wait for the lock.
    QVERIFY(!done.tryAcquire(1, 0));
    list.unlock();
    // One unlock is not enough: the reader still waits.
    QVERIFY(!done.tryAcquire(1, 0));
    list.unlock();
    QVERIFY(done.tryAcquire(1, 30000));
    // seen is written before the semaphore is released, so it can be read here once acquiring has
    // succeeded.
    QCOMPARE(seen, &a);
    // The thread has to be finished before its object is destroyed at the end of the slot.
    reader->wait();
}

void tst_TovraNotifyList::signalsFromAnotherThread()
{
    TovraNotifyList list;
    Receiver receiver;
    // The default connection type compares threads when the signal is sent. The worker emits and
    // the receiver lives on this thread, so the call is queued and needs a running event loop
    // here.
    connect(&list, &TovraNotifyList::addedItem, &receiver, &Receiver::onAdded);
    QSignalSpy spy(&list, &TovraNotifyList::deletedItem);
    Item a, b;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        list.addItem(QStringLiteral("a"), &a);
        list.addItem(QStringLiteral("b"), &b);
        list.removeItem(QStringLiteral("a"));
    }));
    worker->start();
    // QTRY_COMPARE processes events while it waits, which is what delivers the queued calls; a
    // plain wait on the worker would not.
    QTRY_COMPARE(receiver.added.size(), 2);
    QTRY_COMPARE(spy.count(), 1);
    worker->wait();
    // Queued calls arrive in the order they were sent, so a comes before b although a has been
    // removed meanwhile.
    QCOMPARE(receiver.added, QList<TovraDBObject *>({ &a, &b }));
    // Queued to the receiver's thread.
    QCOMPARE(receiver.threads.at(0), QThread::currentThreadId());
    QCOMPARE(spy.at(0).at(0).value<TovraDBObject *>(), &a);
    QCOMPARE(list.count(), 1);
}

void tst_TovraNotifyList::directReceiverMayReadList()
{
    TovraNotifyList list;
    Item a;
    TovraDBObject *foundInside = nullptr;
    // Cannot be a real count, so it would give away a receiver that was not called.
    int countInside = -1;
    QStringList keysInside;
    // The direct connection runs this on the worker, inside addItem. The three reads take the
    // list's lock again, so emitting must not leave it in a state that blocks them, and the new
    // item must already be stored.
    connect(
        &list, &TovraNotifyList::addedItem, &list,
        [&](TovraDBObject *item) {
            foundInside = list.findItem(QStringLiteral("a"));
            countInside = list.count();
            keysInside = list.getKeys();
            Q_UNUSED(item)
        },
        Qt::DirectConnection);
    std::unique_ptr<QThread> worker(
        QThread::create([&] { list.addItem(QStringLiteral("a"), &a); }));
    worker->start();
    // A receiver stuck on the lock would show up here as a wait that runs out after 30 seconds.
    QVERIFY(worker->wait(30000));
    QCOMPARE(foundInside, &a);
    QCOMPARE(countInside, 1);
    QCOMPARE(keysInside, QStringList({ "a" }));
}

void tst_TovraNotifyList::recursiveLockNesting()
{
    TovraRecursiveRWLock lock;
    // This thread takes three holds in a row, write, read and write, and has to give back the same
    // number.
    lock.lockForWrite();
    lock.lockForRead(); // the writer may read
    lock.lockForWrite();
    bool otherCouldRead = true;
    bool otherCouldWrite = true;
    // Tries both locks from a new thread without blocking and gives back at once what it got, so a
    // probe leaves the state of the lock as it was.
    auto probe = [&] {
        std::unique_ptr<QThread> t(QThread::create([&] {
            otherCouldRead = lock.tryLockForRead();
            if (otherCouldRead)
                lock.unlock();
            otherCouldWrite = lock.tryLockForWrite();
            if (otherCouldWrite)
                lock.unlock();
        }));
        t->start();
        t->wait();
    };
    probe();
    QVERIFY(!otherCouldRead);
    QVERIFY(!otherCouldWrite);
    lock.unlock();
    lock.unlock();
    probe();
    // Two of the three holds are gone, but the first write hold still shuts others out. The lock
    // becomes free with the third unlock.
    QVERIFY(!otherCouldRead);
    lock.unlock();
    probe();
    QVERIFY(otherCouldRead);
    QVERIFY(otherCouldWrite);

    // Readers share; a writer waits for the other readers.
    lock.lockForRead();
    probe();
    QVERIFY(otherCouldRead);
    QVERIFY(!otherCouldWrite);
    // Possible without waiting because the probe's reader has already let go. The read hold stays
    // below the write hold, hence the two unlocks.
    lock.lockForWrite(); // sole reader upgrades
    lock.unlock();
    lock.unlock();
    probe();
    QVERIFY(otherCouldWrite);
}

void tst_TovraNotifyList::roleTables()
{
    TovraUserList users;
    TovraConvoList convos;
    TovraMessageList messages;
    // Roles of a model's own start above Qt::UserRole, which is 256, so the first one is 257.
    QCOMPARE(
        users.roleNames(), (QHash<int, QByteArray> { { 257, "userId" }, { 258, "userName" } }));
    QCOMPARE(convos.roleNames(), (QHash<int, QByteArray> { { 257, "convoid" } }));
    QCOMPARE(messages.roleNames(), (QHash<int, QByteArray> { { 257, "msgid" } }));
    Item u1(11), u2(22);
    users.addItem(QStringLiteral("b"), &u2);
    users.addItem(QStringLiteral("a"), &u1);
    // Serves only as a source of indexes, from which the lists need the row. It has three rows, so
    // that row 2 is a valid index beyond the two users.
    QStandardItemModel model(3, 1);
    // Rows follow the key order: u1 was added second but is under "a", so it is row 0 and gives
    // 11.
    QCOMPARE(users.data(model.index(0, 0), 257).toInt(), 11);
    QCOMPARE(users.data(model.index(1, 0), 257).toInt(), 22);
    QVERIFY(!users.data(model.index(2, 0), 257).isValid());
    QVERIFY(!users.data(model.index(0, 0), 1).isValid());
    convos.addItem(QStringLiteral("a"), &u1);
    // convos does hold a record at row 0, whereas messages is empty; both answer role 257 with an
    // invalid value.
    QVERIFY(!convos.data(model.index(0, 0), 257).isValid());
    QVERIFY(!messages.data(model.index(0, 0), 257).isValid());
}

void tst_TovraNotifyList::searchItemsCarriesMap()
{
    TovraUserList users;
    TovraSearchResult hit;
    QSignalSpy spy(&users, &TovraNotifyList::searchItems);
    QMap<QString, TovraSearchResult *> results;
    results.insert(QStringLiteral("k"), &hit);
    users.emitSearchItems(results);
    QCOMPARE(spy.count(), 1);
    // The spy keeps arguments as QVariant, so the map type has to be known to Qt's meta-type
    // system. The map carries the pointer to hit, not a copy of the result.
    QCOMPARE(spy.at(0).at(0).value<TovraSearchResultMap>().value(QStringLiteral("k")), &hit);
}

void tst_TovraNotifyList::globalListsAreSingletons()
{
    QCOMPARE(tovraUserList(), tovraUserList());
    QCOMPARE(getConvoList(), getConvoList());
    // The two lists have different types, so both are cast to void pointers and compared by
    // address.
    QVERIFY(static_cast<void *>(tovraDeviceList()) != static_cast<void *>(tovraUserList()));
}

QTEST_GUILESS_MAIN(tst_TovraNotifyList)
#include "tst_TovraNotifyList.moc"
