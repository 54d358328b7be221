// Conversations on an encrypted database with our core library: create, save, load, delete,
// members, moderators, titles, lifetimes, read marks and the list signals.

#include "ListRelay.h"
#include "ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraUser.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

// Each test builds conversations on a database the fixture opens, changes them, and compares the
// object in memory with the rows of Tovra_Convo, Tovra_ConvoUser, Tovra_RoomMaster and
// Tovra_Message. One fixture spans the whole run, while init() and cleanup() open and close the
// database around each test function and each data row. To prove that a value was stored, a test
// either reads it by SQL or constructs a second object from the row id. Spies on the shared list
// from getConvoList() count the added, changed and deleted signals, so where a spy is created
// decides which signals it counts.
class tst_TovraConvo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    // Qt Test runs this even after a test returned early at a failed check, so the next init()
    // starts from a closed database.
    void cleanup() { m_fixture.closeDatabase(); }

    void createSaveLoadOneToOne();
    void muteBeforeFirstSaveIsKept();
    void lifetimeAtCreation_data();
    void lifetimeAtCreation();
    void deferredAnnouncement();
    void validity_data();
    void validity();
    void setMutedSameValueDoesNothing();
    void deleteKeepsObjectReadable();
    void roomMembersAndModeratorsRoundTrip();
    void setRoomMastersFollowsList();
    void replaceMastersMakesRowsEqual();
    void memberKeys();
    void roomMetThroughAMessageKeepsItsMembers_data();
    void roomMetThroughAMessageKeepsItsMembers();
    void titleEncryptedAtRest();
    void titleKeptWhenDecryptionFails();
    void blankTitleClears();
    void setDestructTime_data();
    void setDestructTime();
    void readMarks_data();
    void readMarks();
    void sameReadPositionKeepsEarliestView();
    void markAllReadNeedsUnread();
    void loadAllConvosRepairs();
    void signalsSeenFromAnotherThread();
    void deleteAllConvosReaps();
    void loadSkipsOwnAndDamagedRecords();
    void unreadCountKeepsConcurrentChanges();

private:
    // Drops the status that creation reports, so a caller can notice a failure only by the
    // returned pointer.
    TovraUser *contact(const QString &name);
    ModelTest::Fixture m_fixture;
    // Set again by init() for every test. A test that reopens the database itself, like
    // loadAllConvosRepairs, asks for the self user again instead of using this pointer.
    TovraUser *m_self = nullptr;
};

// When a check fails here, Qt Test skips the test function, so the tests use m_self without a null
// check.
void tst_TovraConvo::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_self = TovraUser::getSelfUser();
    QVERIFY(m_self);
}

TovraUser *tst_TovraConvo::contact(const QString &name)
{
    int status = 0;
    return TovraUser::createUserWithUsername(name, &status);
}

void tst_TovraConvo::createSaveLoadOneToOne()
{
    TovraUser *dan = contact(QStringLiteral("daniel"));
    QVERIFY(dan);
    const QString vgid = TovraConvo::computeVGroupID({ dan }, TovraConvo::OneToOne);
    QVERIFY(!vgid.isEmpty());
    QSignalSpy added(getConvoList(), &TovraNotifyList::addedItem);
    // 3600 is the lifetime and 30 the burn-on-read value. The true between them makes the
    // constructor announce the conversation at once; with false, as in deferredAnnouncement, no
    // signal comes until a flush.
    auto *convo = new TovraConvo(vgid, QString(), { dan }, 3600, TovraConvo::OneToOne, true, 30);
    QVERIFY(convo->id != -1);
    QCOMPARE(TovraConvo::findConvo(vgid), convo);
    QCOMPARE(TovraConvo::findConvoById(convo->id), convo);
    QVERIFY(!TovraConvo::findConvoById(9999));
    QVERIFY(added.count() >= 1);
    // The time comes from the fixture's clock, so it can be compared exactly and needs no
    // tolerance.
    QCOMPARE(convo->lastTimestamp, m_fixture.clockNow);
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_ConvoUser WHERE convo = ?"), { convo->id })
            .toInt(),
        1);

    // Built from the row id alone, so the values compared below come from the database and not
    // from convo. The member list is compared by pointer: loading must find the same shared user
    // object again.
    TovraConvo loaded(convo->id);
    QCOMPARE(loaded.vGroupID, vgid);
    QCOMPARE(loaded.destructTime, 3600);
    QCOMPARE(loaded.bor, 30);
    QCOMPARE(loaded.users(), QList<TovraUser *> { dan });
    QCOMPARE(loaded.isSticky, false);
    QCOMPARE(loaded.selfUser, m_self);
}

void tst_TovraConvo::muteBeforeFirstSaveIsKept()
{
    TovraUser *dan = contact(QStringLiteral("daniel"));
    // Created during a bulk download: stored once, saving off afterwards.
    TovraConvo fresh(QStringLiteral("x-mute"), nullptr, { dan }, TovraConvo::OneToOne, false);
    QVERIFY(fresh.id != -1);
    QVERIFY(!fresh.saveEnabled);
    // The flag is changed in memory only. Since pendingNotification was not set, the flush below
    // must leave saving switched off; deferredAnnouncement covers the other case, where a flush
    // switches it on.
    fresh.convoFlags = 1;
    TovraConvo::flushPendingNotification(&fresh); // nothing pending: nothing changes
    QVERIFY(!fresh.saveEnabled);
    TovraConvo muted(QStringLiteral("x-mute2"), nullptr, { dan }, TovraConvo::OneToOne, true);
    Q_UNUSED(muted)
    // Muted before its first save.
    TovraConvo early(
        QStringLiteral("x-mute3"), QString(), { dan }, 30, TovraConvo::OneToOne, false, 0);
    early.deleteFromDatabase(5, true);
    // An id of -1 gives an object without a row. Its fields are filled by hand and dirty is set,
    // so the Save() below is its first one; it must create the row, assign the id and carry the
    // mute flag along.
    auto *convo = new TovraConvo(-1);
    convo->vGroupID = QStringLiteral("x-mute4");
    convo->m_users = { dan };
    convo->convoFlags = 1;
    convo->dirty = true;
    QVERIFY(convo->Save());
    TovraConvo loaded(convo->id);
    QVERIFY(loaded.isMuted());
    fresh.deleteFromDatabase(5, true);
    muted.deleteFromDatabase(5, true);
}

void tst_TovraConvo::lifetimeAtCreation_data()
{
    QTest::addColumn<int>("lifetime");
    QTest::addColumn<int>("networkMax");
    QTest::addColumn<int>("expected");
    // A lifetime under 60 is replaced by the network's maximum if there is one: 59 with 7200 gives
    // 7200, while 30 with no maximum gives -1. A lifetime of -1 means none and stays -1 even
    // though the network offers 7200.
    QTest::newRow("given") << 3600 << 0 << 3600;
    QTest::newRow("too short, network default") << 59 << 7200 << 7200;
    QTest::newRow("too short, no default") << 30 << 0 << -1;
    QTest::newRow("none") << -1 << 7200 << -1;
}

void tst_TovraConvo::lifetimeAtCreation()
{
    QFETCH(int, lifetime);
    QFETCH(int, networkMax);
    QFETCH(int, expected);
    // The maximum belongs to the shared fixture, so it is set only around the constructor. It goes
    // back to 0 before the first comparison, because a failed QCOMPARE returns at once and would
    // leave the value to later tests.
    m_fixture.maxTTL = networkMax;
    TovraConvo convo(
        QStringLiteral("Gxx"), QStringLiteral("t"), {}, lifetime, TovraConvo::Group, true, 0);
    m_fixture.maxTTL = 0;
    QCOMPARE(convo.destructTime, expected);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT destructTime FROM Tovra_Convo WHERE _id = ?"), { convo.id })
                 .toInt(),
        expected);
    convo.deleteFromDatabase(4, true);
}

void tst_TovraConvo::deferredAnnouncement()
{
    QSignalSpy added(getConvoList(), &TovraNotifyList::addedItem);
    // This flag is static and may still be set by an earlier test. Without clearing it, the check
    // after the flush would prove nothing.
    TovraConvo::convoBackupNeeded = false;
    auto *convo = new TovraConvo(
        QStringLiteral("Gdeferred"), QString(), {}, 3600, TovraConvo::Group, false, 0);
    QVERIFY(convo->id != -1);
    QCOMPARE(TovraConvo::findConvo(QStringLiteral("Gdeferred")), convo);
    QCOMPARE(added.count(), 0);
    // Marking the conversation as pending is what makes the flush pick it up. The flush then emits
    // one addedItem, resets the mark to 0, asks for a backup and switches notifying and saving on.
    convo->pendingNotification = 1;
    TovraConvo::flushAllPendingNotifications();
    QCOMPARE(added.count(), 1);
    QCOMPARE(convo->pendingNotification.load(), 0);
    QVERIFY(TovraConvo::convoBackupNeeded);
    QVERIFY(convo->notifyEnabled && convo->saveEnabled);
}

void tst_TovraConvo::validity_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withMember");
    QTest::addColumn<bool>("withMaster");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("valid");
    // The type numbers are 0 for one-to-one, 1 for room and 2 for group. Each invalid row lacks
    // exactly one thing, so a failure points to one rule: a room needs a moderator and a title, a
    // one-to-one needs its member, and a group is valid even when empty.
    QTest::newRow("room complete") << 1 << true << true << QStringLiteral("Room") << true;
    QTest::newRow("room without moderator")
        << 1 << true << false << QStringLiteral("Room") << false;
    QTest::newRow("room without title") << 1 << true << true << QString() << false;
    QTest::newRow("group without members") << 2 << false << false << QString() << true;
    QTest::newRow("one-to-one without member") << 0 << false << false << QString() << false;
    QTest::newRow("one-to-one") << 0 << true << false << QString() << true;
}

void tst_TovraConvo::validity()
{
    QFETCH(int, type);
    QFETCH(bool, withMember);
    QFETCH(bool, withMaster);
    QFETCH(QString, title);
    QFETCH(bool, valid);
    TovraUser *dan = contact(QStringLiteral("daniel"));
    QList<TovraUser *> members;
    if (withMember)
        members.append(dan);
    // The data tag becomes part of the vGroupID, so each row works on a conversation of its own.
    TovraConvo convo(
        QStringLiteral("V%1").arg(QTest::currentDataTag()), title, members, 3600, type, true, 0);
    // The constructor takes members but no moderators, so the moderator is added afterwards and
    // validity is asked for only then.
    if (withMaster)
        convo.addRoomMaster(m_self, false);
    QCOMPARE(convo.isValid(), valid);
    convo.deleteFromDatabase(1, true);
}

void tst_TovraConvo::setMutedSameValueDoesNothing()
{
    TovraConvo convo(QStringLiteral("Gmute"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // Created after the conversation, so that signals from its construction are not counted.
    QSignalSpy changed(getConvoList(), &TovraNotifyList::changedItem);
    convo.setMuted(false);
    QCOMPARE(changed.count(), 0);
    convo.setMuted(true);
    QCOMPARE(changed.count(), 1);
    // The test never calls Save(), so a 1 in the row shows that setMuted() wrote the change
    // itself.
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT convoFlags FROM Tovra_Convo WHERE _id = ?"), { convo.id })
                 .toInt(),
        1);
    convo.deleteFromDatabase(4, true);
}

void tst_TovraConvo::deleteKeepsObjectReadable()
{
    TovraUser *dan = contact(QStringLiteral("daniel"));
    // Allocated on the heap because reap() at the end takes over the object and releases it later,
    // which a local variable would not allow.
    auto *convo = new TovraConvo(
        QStringLiteral("Sroom"), QStringLiteral("Room"), { dan }, 3600, TovraConvo::Room, true, 0);
    convo->addRoomMaster(dan, false);
    convo->setUserSigningKey(dan, QByteArray(134, 'd'));
    // Together with the member, the moderator and the key, this message gives each of the four
    // tables something to lose. Without such rows the zero counts below would hold even if the
    // deletion skipped a table.
    QVERIFY(ModelTest::exec(
        QStringLiteral("INSERT INTO Tovra_Message (vGroupID, convo, class) VALUES (?, ?, 1)"),
        { convo->vGroupID, convo->id }));
    QSignalSpy deletedSpy(getConvoList(), &TovraNotifyList::deletedItem);
    // Kept before the deletion, so the queries below do not depend on what happens to convo->id.
    const int rowId = convo->id;
    convo->deleteFromDatabase(3, false);
    QCOMPARE(deletedSpy.count(), 1);
    QCOMPARE(convo->deleteReason, 3);
    QVERIFY(convo->deleted);
    QVERIFY(!TovraConvo::findConvo(QStringLiteral("Sroom")));
    // Each entry holds a table and its key column, and the format adds the comparison. The first
    // one becomes SELECT COUNT(*) FROM Tovra_Convo WHERE _id = ?.
    for (const char *table : { "Tovra_Convo WHERE _id", "Tovra_ConvoUser WHERE convo",
             "Tovra_RoomMaster WHERE room", "Tovra_Message WHERE convo" })
        QCOMPARE(
            ModelTest::scalar(
                QStringLiteral("SELECT COUNT(*) FROM %1 = ?").arg(QLatin1String(table)), { rowId })
                .toInt(),
            0);
    convo->reap(); // receivers of deletedItem may still read it for a while
}

void tst_TovraConvo::roomMembersAndModeratorsRoundTrip()
{
    TovraUser *dan = contact(QStringLiteral("daniel"));
    TovraUser *eva = contact(QStringLiteral("evelyn"));
    auto *room = new TovraConvo(QStringLiteral("Sround"), QStringLiteral("Plans"), { dan, eva },
        3600, TovraConvo::Room, true, 0);
    // The list contains the signed-in user, which is what makes masterOfRoom true here and again
    // after loading.
    room->setRoomMasters({ m_self, dan });
    room->setUserSigningKey(dan, QByteArray(134, 'd'));
    // An empty key must count as unknown after loading, in contrast to Daniel's key of 134 bytes.
    room->setUserSigningKey(eva, QByteArray());
    room->roomPurpose = QStringLiteral("planning");
    room->createdBy = dan;
    // The purpose and the creator were assigned directly to their fields, so the conversation is
    // marked dirty by hand before Save().
    room->dirty = true;
    room->Save();
    QVERIFY(room->masterOfRoom);

    TovraConvo loaded(room->id);
    QCOMPARE(loaded.convoType, int(TovraConvo::Room));
    QCOMPARE(loaded.users(), (QList<TovraUser *> { dan, eva }));
    QCOMPARE(loaded.masters().size(), 2);
    QVERIFY(loaded.masters().contains(dan) && loaded.masters().contains(m_self));
    QVERIFY(loaded.masterOfRoom);
    QCOMPARE(loaded.createdBy, dan);
    QCOMPARE(loaded.roomPurpose, QStringLiteral("planning"));
    QCOMPARE(loaded.getVGroupTag(), QStringLiteral("Plans"));
    QVERIFY(loaded.isMemberKeyKnown(dan));
    QVERIFY(!loaded.isMemberKeyKnown(eva));
    // The signed-in user's key counts as known although this test never stored one.
    QVERIFY(loaded.isMemberKeyKnown(m_self));
    QCOMPARE(loaded.getMentionNames().first(), QStringLiteral("@all"));
    // The second call returns false because Daniel has already left the member list. Removing him
    // also takes away his moderator role, in memory and in Tovra_RoomMaster. His member record is
    // separate and needs removeConvoUserRecord().
    QVERIFY(loaded.removeUser(dan));
    QVERIFY(!loaded.removeUser(dan));
    QVERIFY(!loaded.masters().contains(dan));
    QVERIFY(loaded.findConvoUser(dan)); // the member record stays until removed
    QVERIFY(loaded.removeConvoUserRecord(dan));
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_RoomMaster WHERE room = ? AND master = ?"),
            { room->id, dan->id })
            .toInt(),
        0);
}

void tst_TovraConvo::setRoomMastersFollowsList()
{
    TovraUser *a = contact(QStringLiteral("alfred"));
    TovraUser *b = contact(QStringLiteral("bertha"));
    TovraUser *c = contact(QStringLiteral("cecilia"));
    TovraConvo room(QStringLiteral("Smasters"), QStringLiteral("R"), { a, b, c }, 3600,
        TovraConvo::Room, true, 0);
    room.setRoomMasters({ a, b });
    QSignalSpy changed(getConvoList(), &TovraNotifyList::changedItem);
    // Going from a, b to b, c removes the row of a, adds one for c and leaves b in place. The
    // whole change gives one changedItem, not one for each moderator.
    room.setRoomMasters({ b, c });
    QCOMPARE(room.masters(), (QList<TovraUser *> { b, c }));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_RoomMaster WHERE room = ?"), { room.id })
            .toInt(),
        2);
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_RoomMaster WHERE master = ?"), { a->id })
            .toInt(),
        0);
    room.deleteFromDatabase(2, true);
}

void tst_TovraConvo::replaceMastersMakesRowsEqual()
{
    TovraUser *a = contact(QStringLiteral("alfred"));
    TovraConvo group(
        QStringLiteral("Greplace"), QString(), { a }, 3600, TovraConvo::Group, true, 0);
    group.setRoomMasters({ m_self, a });
    QVERIFY(group.masterOfRoom);
    // Taking the signed-in user off the list must also clear masterOfRoom, both in the object and
    // in the conversation's row. One moderator row of the former two remains.
    group.replaceMasters({ a });
    QVERIFY(!group.masterOfRoom);
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_RoomMaster WHERE room = ?"), { group.id })
            .toInt(),
        1);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT masterOfRoom FROM Tovra_Convo WHERE _id = ?"), { group.id })
                 .toInt(),
        0);
    group.deleteFromDatabase(4, true);
}

void tst_TovraConvo::memberKeys()
{
    TovraUser *a = contact(QStringLiteral("alfred"));
    TovraConvo room(
        QStringLiteral("Skeys"), QStringLiteral("R"), { a }, 3600, TovraConvo::Room, true, 0);
    QVERIFY(room.setUserSigningKey(a, "key-1"));
    // The record is held by pointer so that its dirty mark can be watched. It is clean here
    // because setUserSigningKey() wrote the key at once while saving was on.
    TovraCore::TovraConvoMember *record = room.findConvoUser(a);
    QVERIFY(record && !record->dirty);
    room.setUserSigningKey(a, "key-1");
    QVERIFY(!record->dirty); // same key: nothing to write
    // Clearing empties the key in the record in memory. The save that follows passes an empty key,
    // and the row must still hold key-1: an empty key never wipes a stored one.
    QVERIFY(room.clearMemberSigningKey(a));
    QVERIFY(record->userSigningKey().isEmpty());
    QVERIFY(room.saveMemberRecord(a->id, QByteArray())); // an empty key keeps the stored one
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT userSigningKey FROM Tovra_ConvoUser WHERE convo = ?"),
                 { room.id })
                 .toByteArray(),
        QByteArray("key-1"));
    QVERIFY(room.setUserSigningKeyByID(a->userId(), "key-2"));
    // An id that matches no member is refused with false.
    QVERIFY(!room.setUserSigningKeyByID(QStringLiteral("nobody"), "key-3"));
    // Bertha is not in the member list the room was built with. As there is no stored key to keep,
    // her new row gets a null key.
    TovraUser *b = contact(QStringLiteral("bertha"));
    QVERIFY(room.saveMemberRecord(b->id, QByteArray()));
    QVERIFY(ModelTest::scalar(
        QStringLiteral("SELECT userSigningKey FROM Tovra_ConvoUser WHERE user = ?"), { b->id })
                .isNull());
    room.deleteFromDatabase(2, true);
}

void tst_TovraConvo::roomMetThroughAMessageKeepsItsMembers_data()
{
    QTest::addColumn<QString>("vGroupID");
    QTest::addColumn<int>("type");
    QTest::newRow("room") << QStringLiteral("Smet") << int(TovraConvo::Room);
    QTest::newRow("group") << QStringLiteral("Gmet") << int(TovraConvo::Group);
}

// A room first met through one of its messages knows its members without key records; they are
// stored keyless, so the room comes back with them, and a key stored later is not overwritten.
void tst_TovraConvo::roomMetThroughAMessageKeepsItsMembers()
{
    QFETCH(QString, vGroupID);
    QFETCH(int, type);
    TovraUser *a = contact(QStringLiteral("alfred"));
    TovraUser *b = contact(QStringLiteral("bertha"));
    QVERIFY(a && b);
    // This constructor takes no lifetime. The final false switches saving off, yet the
    // conversation itself is stored once, which is why it already has an id.
    TovraConvo met(vGroupID, nullptr, { a, b }, type, false);
    QVERIFY(met.id != -1);
    // A member without a record is the state under test: Alfred is known only from the member
    // list, so a save that looked at records alone would lose him.
    QVERIFY(!met.findConvoUser(a));
    QVERIFY(met.setUserSigningKey(b, "key-b")); // saving off: written with the next save
    // Saving has to be switched on by hand, as no flush does it here. The Save() below then writes
    // a row without a key for Alfred and Bertha's row with the key that had been waiting in
    // memory.
    met.saveEnabled = true;
    met.dirty = true;
    met.Save();
    const qint32 rowId = met.id;

    TovraConvo loaded(rowId);
    QCOMPARE(loaded.users().size(), 2);
    QVERIFY(loaded.users().contains(a) && loaded.users().contains(b));
    QVERIFY(ModelTest::scalar(QStringLiteral("SELECT userSigningKey FROM Tovra_ConvoUser WHERE "
                                             "convo = ? AND user = ?"),
        { rowId, a->id })
                .isNull());
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT userSigningKey FROM Tovra_ConvoUser WHERE "
                                              "convo = ? AND user = ?"),
                 { rowId, b->id })
                 .toByteArray(),
        QByteArray("key-b"));
    met.dirty = true;
    met.Save(); // saving again adds no second row
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT COUNT(*) FROM Tovra_ConvoUser WHERE convo = ?"), { rowId })
                 .toInt(),
        2);
    met.deleteFromDatabase(2, true);
}

void tst_TovraConvo::titleEncryptedAtRest()
{
    // The blanks at both ends show that a title comes back exactly as given and is not trimmed.
    const QString title = QStringLiteral(" Secret plans ");
    TovraConvo room(QStringLiteral("Stitle"), title, {}, 3600, TovraConvo::Room, true, 0);
    QCOMPARE(room.getVGroupTag(), title);
    // isSticky is true on the object that was given the title but false on the one loaded below,
    // so nothing may count on it surviving a load.
    QVERIFY(room.isSticky);
    const QByteArray stored = ModelTest::scalar(
        QStringLiteral("SELECT vGroupTagSec FROM Tovra_Convo WHERE _id = ?"), { room.id })
                                  .toByteArray();
    QVERIFY(!stored.isEmpty());
    // The title is searched for in its readable form; the column must hold it only in encrypted
    // form.
    QVERIFY(!stored.contains("Secret"));
    QSignalSpy changed(getConvoList(), &TovraNotifyList::changedItem);
    // Setting the title it already has must not send a changedItem.
    room.setVGroupTag(title);
    QCOMPARE(changed.count(), 0);
    TovraConvo loaded(room.id);
    QCOMPARE(loaded.getVGroupTag(), title);
    QCOMPARE(loaded.isSticky, false);
    room.deleteFromDatabase(2, true);
}

void tst_TovraConvo::titleKeptWhenDecryptionFails()
{
    TovraConvo room(
        QStringLiteral("Stitle2"), QStringLiteral("Kept"), {}, 3600, TovraConvo::Room, true, 0);
    // Loading takes over the encrypted title, and getVGroupTag() decrypts it when asked. That
    // leaves room to swap the session between the two steps.
    TovraConvo loaded(room.id);
    // Only the address of this byte matters: it gives a handle that is not null but belongs to no
    // session, so decryption fails while the real session stays untouched.
    static char unknownHandle;
    setActiveSessionContext(reinterpret_cast<TovraSessionCtx *>(&unknownHandle));
    QVERIFY(loaded.getVGroupTag().isEmpty());
    setActiveSessionContext(m_fixture.session());
    // The encrypted title must survive the failed attempt, both in the object and in the row. If
    // either were cleared, one wrong session would lose the title for good.
    QVERIFY(!loaded.vGroupTagSec.isEmpty());
    QVERIFY(!ModelTest::scalar(
        QStringLiteral("SELECT vGroupTagSec FROM Tovra_Convo WHERE _id = ?"), { room.id })
                 .toByteArray()
                 .isEmpty());
    // The same object is asked again, which shows that the empty answer from the failed attempt
    // was not kept as the title.
    QCOMPARE(loaded.getVGroupTag(), QStringLiteral("Kept"));
    room.deleteFromDatabase(2, true);
}

void tst_TovraConvo::blankTitleClears()
{
    TovraConvo group(QStringLiteral("Gblank"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    QSignalSpy changed(getConvoList(), &TovraNotifyList::changedItem);
    // A title of blanks alone counts as no title. The call still sends one changedItem, although
    // the group had no title before, and isSticky stays off.
    group.setVGroupTag(QStringLiteral("  "));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!group.isSticky);
    group.deleteFromDatabase(4, true);
}

void tst_TovraConvo::setDestructTime_data()
{
    QTest::addColumn<int>("lifetime");
    QTest::addColumn<bool>("accepted");
    // The shortest lifetime is 60, and -1, meaning none, is the one accepted value below it; 0
    // does not stand for none.
    QTest::newRow("59") << 59 << false;
    QTest::newRow("60") << 60 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-1") << -1 << true;
}

void tst_TovraConvo::setDestructTime()
{
    QFETCH(int, lifetime);
    QFETCH(bool, accepted);
    TovraConvo group(QStringLiteral("Gttl"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    QCOMPARE(group.setDestructTime(lifetime), accepted);
    // A refused value leaves the stored 3600 in place. This differs from the constructor, which
    // replaces a lifetime that is too short.
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT destructTime FROM Tovra_Convo WHERE _id = ?"), { group.id })
                 .toInt(),
        accepted ? lifetime : 3600);
    group.deleteFromDatabase(4, true);
}

void tst_TovraConvo::readMarks_data()
{
    // Incoming messages at (10, 5), (10, 6) and (11, 0); the newest is the inbox mark.
    QTest::addColumn<qint64>("readPosition");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("unread");
    // A read position is the seconds times 1000000 plus the microseconds, so the message at (10,
    // 6) lies at 10000006. A message at the position itself counts as read: 10000005 covers the
    // first and leaves two, and 11000000 covers all three.
    QTest::newRow("before all") << qint64(10000004) << true << 3;
    QTest::newRow("at first") << qint64(10000005) << true << 2;
    QTest::newRow("one microsecond before second") << qint64(10000005) << true << 2;
    QTest::newRow("at second") << qint64(10000006) << true << 1;
    QTest::newRow("at inbox mark") << qint64(11000000) << true << 0;
    // The test starts with a read mark of 2, so position 1 would move it backwards. It is refused
    // and the count stays at 3.
    QTest::newRow("earlier than the mark") << qint64(1) << false << 3;
}

void tst_TovraConvo::readMarks()
{
    QFETCH(qint64, readPosition);
    QFETCH(bool, accepted);
    QFETCH(int, unread);
    TovraConvo convo(QStringLiteral("Gread"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // Class 1 marks an incoming message. The two messages in the same second differ only in
    // microseconds, so a count that compared whole seconds would get the middle rows wrong.
    for (const auto &at : { qMakePair(10, 5), qMakePair(10, 6), qMakePair(11, 0) })
        QVERIFY(ModelTest::exec(
            QStringLiteral(
                "INSERT INTO Tovra_Message (convo, class, timestamp, usec) VALUES (?, 1, ?, ?)"),
            { convo.id, at.first, at.second }));
    // An outgoing message never counts.
    QVERIFY(ModelTest::exec(
        QStringLiteral(
            "INSERT INTO Tovra_Message (convo, class, timestamp, usec) VALUES (?, 2, 12, 0)"),
        { convo.id }));
    // Rows inserted by SQL do not pass through the object, so its counter and marks are set by
    // hand to match them.
    convo.unreadMessages = 3;
    convo.lastInboxTimestamp = 11000000;
    convo.lastReadTimestamp = 2;
    // The first argument is the time of viewing and the second the position read up to; they use
    // different units and must not be swapped.
    QCOMPARE(convo.setLastReadTimestamp(1700000100, readPosition), accepted);
    QCOMPARE(convo.unreadMessages, unread);
    if (accepted) {
        QCOMPARE(convo.lastReadTimestamp, readPosition);
        QCOMPARE(convo.lastViewTimestamp, qint64(1700000100));
    }
    convo.deleteFromDatabase(4, true);
}

void tst_TovraConvo::sameReadPositionKeepsEarliestView()
{
    TovraConvo convo(QStringLiteral("Gview"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    convo.lastReadTimestamp = 500;
    convo.lastViewTimestamp = 100;
    // With the read position unchanged, only an earlier viewing time is accepted: 150 is refused
    // because 100 is stored, and 90 then replaces it.
    QVERIFY(!convo.setLastReadTimestamp(150, 500));
    QCOMPARE(convo.lastViewTimestamp, qint64(100));
    QVERIFY(convo.setLastReadTimestamp(90, 500));
    QCOMPARE(convo.lastViewTimestamp, qint64(90));
    convo.deleteFromDatabase(4, true);
}

void tst_TovraConvo::markAllReadNeedsUnread()
{
    TovraConvo convo(QStringLiteral("Gall"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // With nothing unread both calls return false.
    QVERIFY(!convo.markAllRead());
    QVERIFY(!convo.markReadUpTo(5));
    convo.unreadMessages = 2;
    convo.lastInboxTimestamp = 777;
    // Reads up to the inbox mark of 777 and takes the viewing time from the fixture's clock.
    QVERIFY(convo.markAllRead());
    QCOMPARE(convo.unreadMessages, 0);
    QCOMPARE(convo.lastReadTimestamp, qint64(777));
    QCOMPARE(convo.lastViewTimestamp, m_fixture.clockNow);
    convo.deleteFromDatabase(4, true);
}

void tst_TovraConvo::loadAllConvosRepairs()
{
    TovraUser *a = contact(QStringLiteral("alfred"));
    TovraUser *b = contact(QStringLiteral("bertha"));
    qint32 groupId = -1;
    {
        auto *group = new TovraConvo(
            QStringLiteral("Gload"), QString(), { a, b }, 3600, TovraConvo::Group, true, 0);
        group->setUserSigningKey(a, "ka");
        group->setRoomMasters({ b });
        // Only the row id leaves this block, as the group object must not be used once the
        // database has been closed.
        groupId = group->id;
    }
    // Three kinds of damage are planted by SQL: a negative burn-on-read on the good group, a
    // conversation without a vGroupID, and a member row that belongs to that conversation.
    QVERIFY(ModelTest::exec(
        QStringLiteral("UPDATE Tovra_Convo SET bor = -1 WHERE _id = ?"), { groupId }));
    QVERIFY(ModelTest::exec(
        QStringLiteral("INSERT INTO Tovra_Convo (_id, vGroupID) VALUES (900, NULL)")));
    QVERIFY(ModelTest::exec(
        QStringLiteral("INSERT INTO Tovra_ConvoUser (user, convo) VALUES (1, 900)")));

    // A new session of the same database: users first, then conversations.
    m_fixture.closeDatabase();
    bool lockFailed = false;
    StoreTest::RecordingListener listener;
    QVERIFY(TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener));
    // Member and moderator rows refer to users by row id, so the users have to be in memory before
    // the conversations are loaded.
    TovraUser::loadAllUsers(false);
    QSignalSpy added(getConvoList(), &TovraNotifyList::addedItem);
    TovraConvo::loadAllConvos(false);
    // Only the good group is announced; the row without a vGroupID never reaches the list.
    QCOMPARE(added.count(), 1);
    auto *group = TovraConvo::findConvo(QStringLiteral("Gload"));
    QVERIFY(group);
    QCOMPARE(group->bor, 0);
    TovraUser *self = TovraUser::getSelfUser();
    TovraUser *loadedA = TovraUser::findInList(a->userIDHash);
    // Bertha was the moderator set above, yet the loaded group has the signed-in user and Alfred,
    // the one member who was given a signing key.
    QCOMPARE(group->masters(), (QList<TovraUser *> { self, loadedA }));
    QVERIFY(group->masterOfRoom);
    // The corrected value must be in the row as well, not only in the loaded object.
    QCOMPARE(
        ModelTest::scalar(QStringLiteral("SELECT bor FROM Tovra_Convo WHERE _id = ?"), { groupId })
            .toInt(),
        0);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Convo WHERE _id = 900"))
                 .toInt(),
        0);
    QCOMPARE(
        ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_ConvoUser WHERE convo = 900"))
            .toInt(),
        0);
    // A second load finds the group already in the list and announces nothing.
    TovraConvo::loadAllConvos(false);
    QCOMPARE(added.count(), 1);
}

void tst_TovraConvo::signalsSeenFromAnotherThread()
{
    // The relay calls this function to read the vGroupID from the item of a signal. The cast
    // relies on this list holding nothing but conversations.
    ListRelay relay(getConvoList(),
        [](TovraDBObject *item) { return static_cast<TovraConvo *>(item)->vGroupID; });
    QSignalSpy seen(&relay, &ListRelay::seen);
    auto *made = new TovraConvo(
        QStringLiteral("Gthread"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // A value other than the 3600 given at creation, so that a changedItem really follows.
    made->setDestructTime(7200);
    made->deleteFromDatabase(4, false);
    made->reap(); // not deleted while the queued signals are under way
    // The deletion is the last signal the conversation causes.
    QTRY_VERIFY(!seen.isEmpty() && seen.last().at(0).toString() == QStringLiteral("deleted"));
    // The order is the rule here: added comes first and deleted last. How many changed signals lie
    // between them is left open.
    QStringList kinds;
    for (const QList<QVariant> &signal : qAsConst(seen)) {
        kinds.append(signal.at(0).toString());
        QCOMPARE(signal.at(1).value<TovraDBObject *>(), static_cast<TovraDBObject *>(made));
        QCOMPARE(signal.at(2).toString(), QStringLiteral("Gthread"));
        QVERIFY(signal.at(3).toBool());
    }
    QCOMPARE(kinds.first(), QStringLiteral("added"));
    QVERIFY(kinds.contains(QStringLiteral("changed")));
    QCOMPARE(kinds.last(), QStringLiteral("deleted"));
}

void tst_TovraConvo::deleteAllConvosReaps()
{
    auto *convo
        = new TovraConvo(QStringLiteral("Greap"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    // Earlier tests may have left objects waiting for release, so the check at the end compares
    // with this count and not with zero.
    const int pending = TovraDBObject::pendingReapCount();
    QSignalSpy removed(getConvoList(), &TovraNotifyList::deletedItem);
    TovraConvo::deleteAllConvos();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(getConvoList()->count(), 0);
    // The object may still be read because deleteAllConvos() hands it over for later release
    // itself; unlike after deleteFromDatabase(), the caller does not call reap().
    QVERIFY(convo->deleted);
    QCOMPARE(convo->vGroupID, QStringLiteral("Greap")); // still alive for queued receivers
    QVERIFY(TovraDBObject::pendingReapCount() >= pending + 1);
}

void tst_TovraConvo::loadSkipsOwnAndDamagedRecords()
{
    TovraUser *dan = contact(QStringLiteral("daniel"));
    TovraUser *eva = contact(QStringLiteral("evelyn"));
    QVERIFY(dan && eva);
    auto *group = new TovraConvo(
        QStringLiteral("Gdamaged"), QString(), { dan, eva }, 3600, TovraConvo::Group, true, 0);
    QVERIFY(group->id != -1);
    // Saved with empty keys, so both members have a row and loading depends on those rows alone.
    QVERIFY(group->saveMemberRecord(dan->id, QByteArray()));
    QVERIFY(group->saveMemberRecord(eva->id, QByteArray()));
    // The signed-in user's row among the members, as an older file may hold it.
    QVERIFY(group->saveMemberRecord(m_self->id, QByteArray()));
    QVERIFY(!m_self->userId().isEmpty());

    {
        // The signed-in user's row must be passed over: a member list holds only the others.
        TovraConvo loaded(group->id);
        QCOMPARE(loaded.users(), (QList<TovraUser *> { dan, eva }));
    }
    // A damaged record: another user named with the signed-in user's id.
    const QString danName = dan->userName;
    // The name is changed on the shared user object and not saved. Loading finds this same object
    // by its row id, sees the signed-in user's id in it and leaves the member out.
    dan->userName = m_self->userId();
    {
        TovraConvo loaded(group->id);
        QCOMPARE(loaded.users(), (QList<TovraUser *> { eva }));
    }
    // Put back because the user object outlives the two loaded conversations.
    dan->userName = danName;
}

void tst_TovraConvo::unreadCountKeepsConcurrentChanges()
{
    // The receive path adds, the database thread and expiry take: counted on three threads.
    TovraConvo convo(-1);
    constexpr int kPerThread = 20000;
    // The start value equals all that the two takers can take, 2 times 20000. So each take
    // succeeds even if the adders have not run yet, and the result is fixed: 40000 plus 40000
    // added minus 40000 taken leaves 40000.
    convo.unreadMessages = 2 * kPerThread;
    // Both takers count in this variable. Relaxed order is enough because it is read only after
    // wait() has joined the threads.
    QAtomicInt taken;
    auto adder = [&convo] {
        for (int i = 0; i < kPerThread; ++i)
            convo.addUnread();
    };
    auto taker = [&convo, &taken] {
        for (int i = 0; i < kPerThread; ++i)
            if (convo.takeUnread())
                taken.fetchAndAddRelaxed(1);
    };
    std::unique_ptr<QThread> threads[] = { std::unique_ptr<QThread>(QThread::create(adder)),
        std::unique_ptr<QThread>(QThread::create(adder)),
        std::unique_ptr<QThread>(QThread::create(taker)),
        std::unique_ptr<QThread>(QThread::create(taker)) };
    for (auto &thread : threads)
        thread->start();
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(taken.loadRelaxed(), 2 * kPerThread);
    QCOMPARE(convo.getUnreadMessages(), 2 * kPerThread);

    // Many takers racing to zero: exactly as many succeed as there were unread, never below zero.
    convo.unreadMessages = 1000;
    taken.storeRelaxed(0);
    std::unique_ptr<QThread> racers[] = { std::unique_ptr<QThread>(QThread::create(taker)),
        std::unique_ptr<QThread>(QThread::create(taker)),
        std::unique_ptr<QThread>(QThread::create(taker)),
        std::unique_ptr<QThread>(QThread::create(taker)) };
    for (auto &thread : racers)
        thread->start();
    for (auto &thread : racers)
        QVERIFY(thread->wait(60000));
    QCOMPARE(taken.loadRelaxed(), 1000);
    QCOMPARE(convo.getUnreadMessages(), 0);
}

// Runs the tests with a QCoreApplication, so signals queued between threads are delivered without
// a GUI.
QTEST_GUILESS_MAIN(tst_TovraConvo)
#include "moc_ListRelay.cpp"
#include "tst_TovraConvo.moc"
