// Users exchanged with our core library: import, merge, reset detection, export, names, aliases,
// signing keys, the signed-in user, attributes and change signals.

#include "ListRelay.h"
#include "ModelTestSupport.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "platform/tovracore/TovraCore.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using TovraCore::TovraApp;
using TovraCore::TovraConvo;
using TovraCore::TovraUser;

namespace {

// The free function takes the address of a pointer. It gets that of the local parameter, so the
// pointer held by the unique_ptr is not touched while it is being destroyed.
struct RecordDeleter
{
    void operator()(TovraUserStorage *record) const { TovraUserStorageFree(&record); }
};
using Record = std::unique_ptr<TovraUserStorage, RecordDeleter>;

// Swaps a data member of a core record. The old reference is released first, behind a null check
// because CFRelease() must not be given null, and the new one is left to the record.
void setData(CFDataRef &member, const QByteArray &bytes)
{
    if (member)
        CFRelease(member);
    member = qByteArrayToCFData(bytes);
}

} // namespace

// Most tests follow one path: recordFor() builds a core library record for "bobby",
// fromUserStorage() or importUserStorage() turns it into a TovraUser, and the test then checks the
// object, its row or the signals of the user list. The account and its two devices are made once
// for the whole run, while the database is opened and closed around each test.
class tst_TovraUserCore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init() { QVERIFY(m_fixture.openDatabase()); }
    void cleanup() { m_fixture.closeDatabase(); }

    void importNewUserSavesAndLists();
    void returnExistingStillMergesDevices();
    void fullImportDetectsAccountReset_data();
    void fullImportDetectsAccountReset();
    void keyChangeOnMergeResetsVerification();
    void exportRoundTripsAliasAndKey();
    void exportForBackupLeavesOutSelf();
    void userNameType_data();
    void userNameType();
    void setUserNameEmptyKeepsAlias();
    void selfUserCacheResetsOnClose();
    void blockAndStarExclude();
    void hideNeedsAlias();
    void verificationStates();
    void displayNames();
    void pictureKeptWhenEncryptionFails();
    void loadedPictureIsNeverReplacedByALoad();
    void changeSignalsReachOtherThread();

private:
    // The default for verified, -1, is the value resetVerification() leaves, so a record carries
    // no verification unless a test asks for it.
    Record recordFor(
        const QString &name, const QByteArray &key, int deviceCount, int verified = -1);
    ModelTest::Fixture m_fixture;
};

void tst_TovraUserCore::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    tovratest::DeviceAccount bob;
    QVERIFY(m_fixture.server().createAccount(
        QStringLiteral("bobby"), QStringLiteral("pw-b"), QStringLiteral("sid-b"), &bob));
    // The second device lets recordFor() describe the user with none, one or two devices, which
    // the merge tests depend on.
    QVERIFY(m_fixture.server().addDevice(
        QStringLiteral("bobby"), QStringLiteral("pw-b"), QStringLiteral("sid-b2"), &bob));
}

// A record as the server would describe the user: its signing key and its devices.
Record tst_TovraUserCore::recordFor(
    const QString &name, const QByteArray &key, int deviceCount, int verified)
{
    int status = 0;
    CFStringRef value = qStringToCFString(name);
    // The core library makes the basic record from the name. The key, the verified state and the
    // devices are then overwritten below.
    Record record(activeSessionCreateUserWithUsername(m_fixture.session(), value, &status));
    CFRelease(value);
    if (!record)
        return record;
    setData(record->signingKey, key);
    record->verified = verified;
    const auto devices = m_fixture.server().devices(name);
    // With null callbacks the array holds bare pointers and neither retains nor releases them, so
    // the device records are not reference-counted through it.
    record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    // Bounded by both numbers: a count of 0 leaves an empty array, and a count above what the
    // server knows gives just the known devices.
    for (int i = 0; i < deviceCount && i < devices.size(); ++i) {
        // A temporary device with id -1 and no owner, used to carry the server's values into
        // toCoreApp(). The id and key fields are filled by hand because nothing here is read from
        // the database.
        TovraApp app(-1, nullptr);
        app.appIDHash = devices[i].appIdHash;
        app.appIDSec = ModelTest::encrypt(devices[i].appId);
        app.pubKey = devices[i].chain;
        app.pubKey2 = devices[i].deviceId;
        app.ecSigningKeySig = devices[i].nodeSignature;
        CFArrayAppendValue(record->devices, TovraUser::toCoreApp(&app, record->owner));
    }
    return record;
}

void tst_TovraUserCore::importNewUserSavesAndLists()
{
    const QByteArray key = m_fixture.server().userSigningKey(QStringLiteral("bobby"));
    Record record = recordFor(QStringLiteral("bobby"), key, 2);
    // Set on purpose although this import should ignore it, see the check of isStarred below.
    record->starred = 1;
    // The spy has to exist before the import, since the signal is sent while the user is being
    // added to the list.
    QSignalSpy added(tovraUserList(), &TovraNotifyList::addedItem);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), true, false);
    QVERIFY(u);
    QVERIFY(u->id != -1);
    QCOMPARE(added.count(), 1);
    QCOMPARE(TovraUser::findInList(u->userIDHash), u);
    QCOMPARE(u->getUserName(), QStringLiteral("bobby"));
    QCOMPARE(u->nameType, 0);
    QCOMPARE(u->userSigningKey, key);
    QCOMPARE(u->signingKey(), key);
    QVERIFY(!u->isStarred); // attributes only with a full import
    QVERIFY(u->timeFound > 0);
    QCOMPARE(u->apps.size(), 2);
    QCOMPARE(u->appIdHashes().size(), 2);
    QCOMPARE(u->apps.first()->getAppID(),
        m_fixture.server().devices(QStringLiteral("bobby")).first().appId);
}

// With these arguments the import hands back the known user and leaves his key and attributes
// alone, yet still adds devices: one from the first record, two after the second.
void tst_TovraUserCore::returnExistingStillMergesDevices()
{
    const QByteArray key = m_fixture.server().userSigningKey(QStringLiteral("bobby"));
    Record one = recordFor(QStringLiteral("bobby"), key, 1);
    TovraUser *u = TovraUser::fromUserStorage(one.get(), false, false);
    QCOMPARE(u->apps.size(), 1);
    // The key and the star differ from what the user has, so the checks below would notice if
    // either were taken over.
    Record two = recordFor(QStringLiteral("bobby"), QByteArray("other-key"), 2);
    two->starred = 1;
    QCOMPARE(TovraUser::importUserStorage(two.get(), true, false, true, false, false, false), u);
    QCOMPARE(u->userSigningKey, key);
    QVERIFY(!u->isStarred);
    QCOMPARE(u->apps.size(), 2);
}

// Both rows describe the same reset and differ in whether the record's status may be used. In the
// first, the record says 2 but is not asked, so the user ends up unknown. In the second, its 1 is
// taken.
void tst_TovraUserCore::fullImportDetectsAccountReset_data()
{
    QTest::addColumn<bool>("takeVerified");
    QTest::addColumn<int>("backupStatus");
    QTest::addColumn<int>("expected");
    QTest::newRow("backup has no say") << false << 2 << int(TovraUser::kUnknown);
    QTest::newRow("backup supplies status") << true << 1 << 1;
}

void tst_TovraUserCore::fullImportDetectsAccountReset()
{
    QFETCH(bool, takeVerified);
    QFETCH(int, backupStatus);
    QFETCH(int, expected);
    const QByteArray key = m_fixture.server().userSigningKey(QStringLiteral("bobby"));
    Record first = recordFor(QStringLiteral("bobby"), key, 2);
    TovraUser *u = TovraUser::fromUserStorage(first.get(), false, false);
    // Starts the user at 2, so the 1 expected by the second row can come from nowhere but the
    // record.
    u->setVerified();
    QCOMPARE(u->Verified, 2);
    const QStringList oldDevices = u->appIdHashes();
    QCOMPARE(oldDevices.size(), 2);

    // A different key is what marks the reset. The record lists no devices, so any device found on
    // the user afterwards would be one from before it.
    Record reset = recordFor(QStringLiteral("bobby"), QByteArray(134, 'n'), 0, backupStatus);
    // An attribute on the record, to show that this full import takes attributes as well, unlike
    // the one in importNewUserSavesAndLists().
    reset->blocked = 1;
    QCOMPARE(
        TovraUser::importUserStorage(reset.get(), true, false, false, false, takeVerified, false),
        u);
    QVERIFY(u->changed);
    QCOMPARE(u->userSigningKey, QByteArray(134, 'n'));
    QVERIFY(u->apps.isEmpty());
    QVERIFY(u->appIdHashes().isEmpty());
    QVERIFY(u->isBlocked);
    QCOMPARE(u->Verified, expected);
    // A second object read from the row by id, which shows that the new status and key were saved
    // and not just set in memory.
    TovraUser stored(u->id);
    QCOMPARE(stored.Verified, expected);
    QCOMPARE(stored.userSigningKey, QByteArray(134, 'n'));
}

// The ordinary import also reacts to a new key. The key goes from 134 bytes of 'a' to 134 of 'b',
// the user loses his verification, and the conversation he is in falls back to 0 with him.
void tst_TovraUserCore::keyChangeOnMergeResetsVerification()
{
    Record first = recordFor(QStringLiteral("bobby"), QByteArray(134, 'a'), 0);
    TovraUser *u = TovraUser::fromUserStorage(first.get(), false, false);
    TovraConvo convo(TovraConvo::computeVGroupID({ u }, 0), QString(), { u }, 3600, 0, true, 0);
    // A state other than 0, so that the 0 checked at the end is a real change.
    convo.setKeyVerState(4);
    u->setVerified();
    Record changed = recordFor(QStringLiteral("bobby"), QByteArray(134, 'b'), 0);
    TovraUser::fromUserStorage(changed.get(), false, false);
    QCOMPARE(u->Verified, int(TovraUser::kUnknown));
    QCOMPARE(u->userSigningKey, QByteArray(134, 'b'));
    QCOMPARE(convo.guiVerificationState, 0);
    // The conversation is a local object, so it is taken out of the database before it goes out of
    // scope.
    convo.deleteFromDatabase(5, true);
}

void tst_TovraUserCore::exportRoundTripsAliasAndKey()
{
    const QByteArray key = m_fixture.server().userSigningKey(QStringLiteral("bobby"));
    Record record = recordFor(QStringLiteral("bobby"), key, 1);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    // Set in memory without saving. The export with apps leaves it out and reports 0, while
    // exportUserStorage() with true reports 1.
    u->isHidden = true;
    Record out(TovraUser::exportUserStorageWithApps(u, u->apps));
    QVERIFY(out);
    QCOMPARE(cfStringToQString(out->userAliasHash, false), u->userAliasHash);
    QCOMPARE(cfDataToQByteArray(out->signingKey, false), key);
    QCOMPARE(out->hidden, 0); // no attributes in this form
    QCOMPARE(CFArrayGetCount(out->devices), CFIndex(1));
    int status = 0;
    QCOMPARE(TovraUser::signingKeyFromCore(u, &status), key);
    QCOMPARE(status, 1);
    QVERIFY(!TovraUser::signingKeyHashFromCore(u, &status).isEmpty());
    // The user was created as "bobby"; the same alias for "BOBBY" shows that letter case does not
    // matter here.
    QCOMPARE(TovraUser::getSecureAlias(QStringLiteral("BOBBY"), &status), u->userAliasHash);
    Record attributed(TovraUser::exportUserStorage(u, true));
    QCOMPARE(attributed->hidden, 1);
}

void tst_TovraUserCore::exportForBackupLeavesOutSelf()
{
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(self);
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *bob = TovraUser::fromUserStorage(record.get(), false, false);
    // Three entries go in and one comes out: the signed-in user is left out of a backup, and the
    // null entry is skipped. Without the backup flag, the call further down keeps the signed-in
    // user and returns two.
    CFArrayRef backup = TovraUser::exportUserStorageArray({ self, bob, nullptr }, false, true);
    QVERIFY(backup);
    QCOMPARE(CFArrayGetCount(backup), CFIndex(1));
    // The returned array belongs to the caller and is freed together with its records by the
    // library's own function.
    TovraUserStorageFreeArray(backup);
    CFArrayRef all = TovraUser::exportUserStorageArray({ self, bob }, true, false);
    QCOMPARE(CFArrayGetCount(all), CFIndex(2));
    TovraUserStorageFreeArray(all);
}

void tst_TovraUserCore::userNameType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("user id") << QStringLiteral("carla@tovra") << 0;
    QTest::newRow("three characters") << QStringLiteral("abc") << -1;
    QTest::newRow("51 characters") << QString(51, QLatin1Char('a')) << -1;
    QTest::newRow("e-mail") << QStringLiteral("a@b.co") << 1;
    QTest::newRow("user name") << QStringLiteral("carla") << 0;
}

void tst_TovraUserCore::userNameType()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(TovraUser::userNameType(name), expected);
}

void tst_TovraUserCore::setUserNameEmptyKeepsAlias()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    // With true the alias hash follows the new name, as the comparison with getSecureAlias()
    // shows.
    QVERIFY(u->setUserName(QStringLiteral("robert"), true));
    QCOMPARE(u->userName, QStringLiteral("robert"));
    int status = 0;
    QCOMPARE(u->userAliasHash, TovraUser::getSecureAlias(QStringLiteral("robert"), &status));
    const QString alias = u->userAliasHash;
    // Clearing the name empties both its plain and its encrypted form, but the alias hash must
    // survive, still that of "robert".
    QVERIFY(u->setUserName(QString(), false));
    QVERIFY(u->userName.isEmpty());
    QVERIFY(u->userNameSec.isEmpty());
    QCOMPARE(u->userAliasHash, alias);
}

void tst_TovraUserCore::selfUserCacheResetsOnClose()
{
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(self);
    QCOMPARE(TovraUser::getSelfUser(), self);
    QVERIFY(TovraUser::isSelfUser(self));
    QVERIFY(self->id != -1);
    m_fixture.closeDatabase();
    QVERIFY(!TovraUser::isSelfUser(self)); // the old record is no longer the cached one
    QVERIFY(m_fixture.openDatabase());
    // Resolved afresh after the reopening. The address is not compared with the old one, because a
    // new object may happen to get the same address.
    TovraUser *again = TovraUser::getSelfUser();
    QVERIFY(again);
    QCOMPARE(TovraUser::findInList(again->userIDHash), again);
}

// A user is blocked or starred, not both: setting one flag clears the other.
void tst_TovraUserCore::blockAndStarExclude()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    QSignalSpy changed(tovraUserList(), &TovraNotifyList::changedItem);
    u->setStarred(true);
    u->setBlocked(true);
    QVERIFY(u->isBlocked);
    QVERIFY(!u->isStarred);
    u->setStarred(true);
    QVERIFY(u->isStarred);
    QVERIFY(!u->isBlocked);
    // One signal for each of the three calls; clearing the opposite flag within a call does not
    // send another.
    QCOMPARE(changed.count(), 3);
    TovraUser stored(u->id);
    QVERIFY(stored.isStarred);
    QVERIFY(!stored.isBlocked);
}

void tst_TovraUserCore::hideNeedsAlias()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    // Hiding depends on the plain alias, so emptying it in memory is enough to make setHidden()
    // refuse.
    u->userAlias.clear();
    // Taken after the import, so that marks made by storing the user do not count. The refused
    // call must add exactly one.
    const int marks = m_fixture.backupMarks;
    QVERIFY(!u->setHidden(true));
    QVERIFY(!u->isHidden);
    QCOMPARE(m_fixture.backupMarks, marks + 1); // told all the same
}

void tst_TovraUserCore::verificationStates()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 2);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    // Created after the import, so the counts below start from 0 at the first setVerified().
    QSignalSpy changed(tovraUserList(), &TovraNotifyList::changedItem);
    u->setVerified();
    QCOMPARE(u->Verified, 2);
    // The devices follow the user's state: the first is checked here after verifying, the last one
    // below after setUnverified().
    QCOMPARE(u->apps.first()->verified, 1);
    u->setVerified(); // already verified: nothing
    QCOMPARE(changed.count(), 1);
    u->setVerifiedState(false); // always saves and notifies
    QCOMPARE(changed.count(), 2);
    u->setUnverified();
    QCOMPARE(u->Verified, 0);
    QCOMPARE(u->apps.last()->verified, 0);
    u->resetVerification();
    QCOMPARE(u->Verified, -1);
    // The count is taken after the first reset, which did change the state from 0 to -1. The
    // repeated reset must leave it as it is.
    const int before = changed.count();
    u->resetVerification();
    QCOMPARE(changed.count(), before);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT Verified FROM Tovra_User WHERE _id = ?"), { u->id })
                 .toInt(),
        -1);
}

void tst_TovraUserCore::displayNames()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    u->firstName = QStringLiteral("Ann");
    u->middleName = QStringLiteral("Marie");
    u->lastName = QStringLiteral("Lee");
    // The middle name is cut to its initial and a full stop: "Marie" becomes "M.". Without a
    // middle name no extra space remains.
    QCOMPARE(u->fullName(), QStringLiteral("Ann M. Lee"));
    u->middleName.clear();
    QCOMPARE(u->fullName(), QStringLiteral("Ann Lee"));
    u->userCustomName = QStringLiteral("  Boss  ");
    // The custom name comes before the real name and is trimmed: "  Boss  " gives "Boss".
    QCOMPARE(u->getDisplayName(true), QStringLiteral("Boss"));
    u->userCustomName.clear();
    u->firstName = QStringLiteral("B");
    u->lastName.clear();
    // The name is now the single letter "B". With true that is passed over for the user name, with
    // false it is returned as it is.
    QCOMPARE(u->getDisplayName(true), QStringLiteral("bobby"));
    QCOMPARE(u->getDisplayName(false), QStringLiteral("B"));
    u->userName = QStringLiteral("BoB");
    u->firstName = QStringLiteral("Bo");
    u->lastName = QStringLiteral("Van Dam");
    // The user name goes in lower case, "BoB" to "@bob". The full name keeps its case and loses
    // its spaces, "Bo Van Dam" to "@BoVanDam". The key for everyone comes last.
    QCOMPARE(u->mentionKeys(),
        (QStringList {
            QStringLiteral("@bob"), QStringLiteral("@BoVanDam"), QStringLiteral("@all") }));
    // Nothing in this test gives the user a time of last activity.
    QVERIFY(!u->isActiveWithinWeek());
}

void tst_TovraUserCore::pictureKeptWhenEncryptionFails()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    u->setUserImage(&red);
    const QByteArray stored = u->userImageSec;
    QVERIFY(!stored.isEmpty());
    // JFIF is the marker at the start of common JPEG files, so finding it would mean that the
    // picture was stored in plain form.
    QVERIFY(!stored.contains("JFIF")); // encrypted at rest
    // A handle the library does not know: every call fails (-6) without touching it.
    static char unknownHandle;
    setActiveSessionContext(reinterpret_cast<TovraSessionCtx *>(&unknownHandle));
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    u->setUserImage(&blue);
    // The real session must be back before the picture is loaded below, because decrypting needs
    // it as much as encrypting does.
    setActiveSessionContext(m_fixture.session());
    QCOMPARE(u->userImageSec, stored);
    // Clearing the mark makes the load work from the stored bytes again, so the red checked below
    // is what was kept, not a leftover of the blue picture.
    u->pictureLoaded = false;
    u->loadSecureProfileImage();
    QVERIFY(u->picture);
    QCOMPARE(u->picture->size(), QSize(4, 4));
    // A threshold and not an exact 255, since lossy compression may shift the colour slightly.
    QCOMPARE(QColor(u->picture->pixel(1, 1)).red() > 200, true);
}

void tst_TovraUserCore::loadedPictureIsNeverReplacedByALoad()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    u->setUserImage(&green);

    // A second object for the stored user, as a save path makes it: no picture yet.
    TovraUser copy(u->id);
    QVERIFY(!copy.picture);
    copy.loadSecureProfileImage();
    QVERIFY(copy.picture);
    // The address is kept to compare identity: a reload that swapped in an equal picture would
    // still fail, and a view drawing the old one would be left with a dead pointer.
    const QImage *drawn = copy.picture.get();
    QCOMPARE(drawn->size(), QSize(4, 4));
    // Loads again, from the database or from memory: the picture a view holds stays alive.
    copy.pictureLoaded = false;
    // The mark is cleared before the first of these two loads and not before the second, so both
    // ways through the function are taken.
    copy.loadSecureProfileImage();
    copy.loadSecureProfileImage();
    QCOMPARE(copy.picture.get(), drawn);

    // Several threads loading the same fresh record: one picture wins and stays.
    TovraUser racing(u->id);
    QList<QThread *> threads;
    // Four threads with 20 calls apiece make 80 loads competing for one object.
    for (int i = 0; i < 4; ++i)
        threads.append(QThread::create([&racing] {
            for (int n = 0; n < 20; ++n)
                racing.loadSecureProfileImage();
        }));
    // Started in a loop of their own once all of them exist, which lets their runs overlap more.
    for (QThread *thread : qAsConst(threads))
        thread->start();
    // Every thread must have ended before racing goes out of scope, because the lambdas hold a
    // reference to it. QThread::create() leaves the thread object to the caller, hence the delete.
    for (QThread *thread : qAsConst(threads)) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    QVERIFY(racing.picture);
    QCOMPARE(racing.picture->size(), QSize(4, 4));
    QVERIFY(QColor(racing.picture->pixel(1, 1)).green() > 200);
}

void tst_TovraUserCore::changeSignalsReachOtherThread()
{
    Record record = recordFor(QStringLiteral("bobby"), QByteArray(134, 'k'), 0);
    TovraUser *u = TovraUser::fromUserStorage(record.get(), false, false);
    TovraUser *other = TovraUser::createUserWithUsername(QStringLiteral("carmen"), nullptr);
    // Two conversations that differ in their partner. A change of u should be reported for
    // "G-with" and not for "G-without".
    TovraConvo withU(QStringLiteral("G-with"), QString(), { u }, 3600, 2, true, 0);
    TovraConvo without(QStringLiteral("G-without"), QString(), { other }, 3600, 2, true, 0);
    // Each relay gets a function that turns an item into a label, the user name here and the
    // vGroupID below. The label comes back as argument 2 of seen, which is how the test tells
    // which item was reported.
    ListRelay users(tovraUserList(),
        [](TovraDBObject *item) { return static_cast<TovraUser *>(item)->userName; });
    ListRelay convos(getConvoList(),
        [](TovraDBObject *item) { return static_cast<TovraConvo *>(item)->vGroupID; });
    QSignalSpy userSeen(&users, &ListRelay::seen);
    QSignalSpy convoSeen(&convos, &ListRelay::seen);
    u->setVerificationPending();
    // The reports need not have arrived when the setter returns, so the check keeps the event loop
    // running until the count matches or the time is up.
    QTRY_COMPARE(userSeen.count(), 1);
    QTRY_COMPARE(convoSeen.count(), 1);
    QCOMPARE(userSeen.first().at(2).toString(), QStringLiteral("bobby"));
    QCOMPARE(convoSeen.first().at(2).toString(), QStringLiteral("G-with"));
    QVERIFY(convoSeen.first().at(3).toBool());
    // The signed-in user's change concerns every conversation.
    TovraUser::getSelfUser()->setVerificationPending();
    // One report from before plus one for each of the two conversations makes 3.
    QTRY_COMPARE(convoSeen.count(), 3);
    // Both conversations are local objects and are taken out of the database while they still
    // exist.
    withU.deleteFromDatabase(4, true);
    without.deleteFromDatabase(4, true);
}

// A QCoreApplication is enough even with the picture tests, as QImage needs no GUI application.
QTEST_GUILESS_MAIN(tst_TovraUserCore)
#include "moc_ListRelay.cpp"
#include "tst_TovraUserCore.moc"
