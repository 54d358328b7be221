// Conversation and contact backups between two devices of one account, through our core library
// and the test server half; another account's backup does not open.

#include "ModelTestSupport.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoBackup.h"
#include "core/model/TovraUser.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QtTest>

#include <memory>

using TovraCore::TovraAccount;
using TovraCore::TovraContactMan;
using TovraCore::TovraConvo;
using TovraCore::TovraUser;

// Backs up the contacts and conversations of one device, passes them through the fixture's server
// and restores them on a second device of the same account. A single long test carries the state,
// and its order matters: contacts go before conversations in both directions, because a restored
// conversation needs its members. Between the halves the active session and the database are
// exchanged, and the active session must always belong to the device that is acting. At the end
// the same download is applied twice and a foreign backup is tried.
class tst_TovraConvoBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void outOnOneDeviceInOnTheOther();

private:
    bool openDatabaseWithAccount();
    QByteArray sendConvoBackup(const QString &appId, int *status);
    ModelTest::Fixture m_fixture;
    std::unique_ptr<TovraAccount> m_account;
    tovratest::DeviceAccount m_second;
    tovratest::DeviceAccount m_bob;
};

// Registers the second device and the other account with the server only; the test signs them in
// when it needs them.
void tst_TovraConvoBackup::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    QVERIFY(m_fixture.server().addDevice(
        QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a2"), &m_second));
    QVERIFY(m_fixture.server().createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b"), &m_bob));
    // The hook looks at m_account on each call, so a replaced account is picked up without setting
    // the hook again, and null is returned while there is none.
    TovraLayerHosts::shared().model.on_account = [this] { return m_account.get(); };
}

void tst_TovraConvoBackup::cleanupTestCase()
{
    // The hook holds this test object and lives in a shared host, so it is removed before the
    // account goes away.
    TovraLayerHosts::shared().model.on_account = nullptr;
    m_account.reset();
    m_fixture.tearDown();
}

// Serves both devices, so the caller must have made the right session active first. It returns a
// bool because QVERIFY can only be used in functions that return nothing.
bool tst_TovraConvoBackup::openDatabaseWithAccount()
{
    if (!m_fixture.openDatabase())
        return false;
    m_account = std::make_unique<TovraAccount>(
        "alice", "app", "refresh", "root", "epriv", 0, "signing", "verify", -1);
    return m_account->save() && TovraUser::getSelfUser();
}

void tst_TovraConvoBackup::outOnOneDeviceInOnTheOther()
{
    QVERIFY(openDatabaseWithAccount());
    const QString firstApp = m_fixture.alice.appId;
    int status = 0;
    TovraUser *dan = TovraUser::createUserWithUsername(QStringLiteral("daniel"), &status);
    TovraUser *erin = TovraUser::createUserWithUsername(QStringLiteral("erin"), &status);
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(dan && erin && self);

    auto *oneToOne = new TovraConvo(TovraConvo::computeVGroupID({ dan }, TovraConvo::OneToOne),
        QString(), { dan }, 3600, TovraConvo::OneToOne, true, 30);
    // The angle brackets in the title check that markup characters survive the way out and back.
    auto *room = new TovraConvo(TovraConvo::computeVGroupID({ dan, erin }, TovraConvo::Room),
        QStringLiteral("Project <room>"), { dan, erin }, 7200, TovraConvo::Room, true, 0);
    room->roomPurpose = QStringLiteral("planning");
    room->dirty = true;
    room->Save();
    room->replaceMasters({ self, dan });
    // The burn-on-read of -5 is deliberate: the upload must turn it into 0.
    auto *group = new TovraConvo(QStringLiteral("G") + QString(32, QLatin1Char('7')), QString(),
        { erin }, 600, TovraConvo::Group, true, -5);
    // A one-to-one with two members can be stored, but it must be left out of the backup.
    auto *crowded = new TovraConvo(QString(64, QLatin1Char('c')), QString(), { dan, erin }, 3600,
        TovraConvo::OneToOne, true, 0);
    QVERIFY(oneToOne->id != -1 && room->id != -1 && group->id != -1 && crowded->id != -1);

    // Records: the room carries the signed-in user's pair last; a crowded 1:1 gives none.
    {
        TovraConvoBackupInfo *record = toBackupRecord(room);
        QVERIFY(record);
        // Daniel, Erin and the signed-in user make three, although the room's own member list has
        // two.
        QCOMPARE(record->memberCount, 3);
        QCOMPARE(cfStringToQString(record->members[2].userId, false), self->userId());
        QCOMPARE(CFArrayGetCount(record->moderators), CFIndex(2));
        freeTovraConvoBackupInfo(record);
    }

    // Contacts first: the other device learns the members from them.
    TovraContactMan contacts;
    QVERIFY(contacts.markBackupNeeded());
    const QByteArray blob = contacts.backupUploadData();
    QCOMPARE(contacts.status(), 1);
    const QString request = contacts.backupRequestString(blob, contacts.countNonNetworkUsers());
    QVERIFY(!request.isEmpty());
    int code = -1;
    QVERIFY(contacts.processBackupResult(
        m_fixture.server().handleBackup(firstApp, request, blob), &code));
    QCOMPARE(code, 0);
    // The contacts stop being pending only after the server's reply has been processed, not when
    // the upload is built.
    QVERIFY(!contacts.backupPending());

    TovraConvoBackupReceipt *receipt = buildConvoUpload(m_fixture.clockNow, &status);
    // Here 1 means success, whereas the code from processBackupResult() above is 0 on success.
    QCOMPARE(status, 1);
    QVERIFY(receipt);
    // The title must not be readable in what the server receives.
    QVERIFY(!cfDataToQByteArray(receipt->blob, false).contains("Project"));
    const QByteArray uploadReply = m_fixture.server().handleBackup(firstApp,
        cfStringToQString(receipt->request, false), cfDataToQByteArray(receipt->blob, false));
    freeTovraConvoBackupReceipt(receipt);
    processConvoUploadReply(uploadReply, &status);
    QCOMPARE(status, 1);
    QCOMPARE(group->bor, 0); // a negative burn-on-read is uploaded and kept as 0
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT bor FROM Tovra_Convo WHERE _id = ?"), { group->id })
                 .toInt(),
        0);
    // The ids are copied because the conversation objects must not be used after the database is
    // closed.
    const QString roomId = room->vGroupID;
    const QString groupId = group->vGroupID;
    const QString oneToOneId = oneToOne->vGroupID;
    const QString crowdedId = crowded->vGroupID;

    // The second device: its own session and an empty database.
    m_account.reset();
    m_fixture.closeDatabase();
    TovraSessionCtx *second = m_fixture.server().signIn(m_second, &status);
    QVERIFY(second);
    setActiveSessionContext(second);
    QVERIFY(openDatabaseWithAccount());
    // An empty list proves that what is found later came from the download.
    QCOMPARE(getConvoList()->count(), 0);

    TovraContactMan restorer;
    const QString restoreRequest = restorer.restoreRequestString();
    auto restored = restorer.processBackupResult(
        m_fixture.server().handleBackup(m_second.appId, restoreRequest), &code);
    QVERIFY(restored);
    QCOMPARE(code, 0);
    QVERIFY(TovraUser::findByUserID(QStringLiteral("daniel")));
    QVERIFY(TovraUser::findByUserID(QStringLiteral("erin")));

    const QByteArray download
        = m_fixture.server().handleBackup(m_second.appId, convoDownloadString(&status));
    QCOMPARE(status, 1);
    bool problems = false;
    // Four conversations were made and the crowded one was not uploaded, so three are created.
    QCOMPARE(applyConvoDownload(download, &status, &problems), 3);
    QCOMPARE(status, 1);
    QVERIFY(!problems);
    QVERIFY(!TovraConvo::findConvo(crowdedId));

    TovraConvo *restoredRoom = TovraConvo::findConvo(roomId);
    QVERIFY(restoredRoom);
    QCOMPARE(restoredRoom->convoType, qint32(TovraConvo::Room));
    QCOMPARE(restoredRoom->getVGroupTag(), QStringLiteral("Project <room>"));
    QCOMPARE(restoredRoom->roomPurpose, QStringLiteral("planning"));
    QCOMPARE(restoredRoom->destructTime, 7200);
    QCOMPARE(restoredRoom->users().size(), 2); // the signed-in user is not a member of its own list
    QCOMPARE(restoredRoom->masters().size(), 2);
    QVERIFY(restoredRoom->masters().contains(TovraUser::getSelfUser()));
    TovraConvo *restoredOne = TovraConvo::findConvo(oneToOneId);
    QVERIFY(restoredOne);
    QCOMPARE(restoredOne->bor, 30);
    QCOMPARE(restoredOne->users().size(), 1);
    QCOMPARE(TovraConvo::findConvo(groupId)->bor, 0);

    // The same download again creates nothing.
    QCOMPARE(applyConvoDownload(download, &status, &problems), 0);
    QCOMPARE(getConvoList()->count(), 3);

    // Bob's backup, handed to this device by a misbehaving server, does not open.
    TovraSessionCtx *bob = m_fixture.server().signIn(m_bob, &status);
    QVERIFY(bob);
    // The upload has to be built under Bob's session to belong to his account. The second device's
    // session is made active again before the reply is applied.
    setActiveSessionContext(bob);
    receipt = buildConvoUpload(m_fixture.clockNow, &status);
    QVERIFY(receipt);
    m_fixture.server().handleBackup(m_bob.appId, cfStringToQString(receipt->request, false),
        cfDataToQByteArray(receipt->blob, false));
    freeTovraConvoBackupReceipt(receipt);
    setActiveSessionContext(second);
    // Reset so that a true afterwards can only come from the foreign reply.
    problems = false;
    const QByteArray foreign
        = m_fixture.server().foreignBackupReply(m_second.appId, QStringLiteral("bob"), false);
    QCOMPARE(applyConvoDownload(foreign, &status, &problems), 0);
    QVERIFY(status != 1);
    QVERIFY(problems);
    QCOMPARE(getConvoList()->count(), 3);

    // The account and the database go first, then the active session is cleared, so that no ended
    // session is still active during the logouts. The fixture's own session is put back for its
    // teardown.
    m_account.reset();
    m_fixture.closeDatabase();
    setActiveSessionContext(nullptr);
    logoutActiveSession(second);
    logoutActiveSession(bob);
    setActiveSessionContext(m_fixture.session());
}

QTEST_GUILESS_MAIN(tst_TovraConvoBackup)
#include "tst_TovraConvoBackup.moc"
