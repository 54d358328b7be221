// Self-registration in the program's wiring, end to end: the helper the front end publishes to the
// registration pages reaches the application controller and the front end. A refused invitation
// code is shown in a message box; the identity video's words come from the controller's
// pre-registration key and are shown by the front end; the password step makes the controller
// reset and register the account and sign it in, after which the helper asks about the address
// book and hands the contacts over to the controller. That reset leaves the verify folder alone
// while the recorded video is still being compressed or sent.

#include "app/support/TovraMainWorld.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "signin/UserSelfProvisioningHelper.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace TovraMainTest;

namespace {
const QString kEmail = QStringLiteral("quinn@harbor-works.com");
const QString kPassword = QStringLiteral("quinn-pass-1");
const QString kTransaction = QStringLiteral("t-quinn");
} // namespace

class tst_TovraMainSelfProvisioning : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedInvitationIsShown();
    void identityVideoWordsComeFromTheController();
    void resetLeavesTheVideoInUse();
    void passwordStepRegistersAndSignsIn();

private:
    UserSelfProvisioningHelper *helper() const { return m_world.front->selfProvisioning; }
    tovratest::TovraSelfProvisioningTestServer &server()
    {
        return m_world.deployment->selfProvisioning();
    }

    World m_world;
    QStringList m_videoWords; // shown while the identity video was recorded
};

void tst_TovraMainSelfProvisioning::initTestCase()
{
    m_world.withSelfProvisioning = true;
    QVERIFY(m_world.setUp("tst_TovraMainSelfProvisioning"));
    QVERIFY(m_world.start());
    QVERIFY(helper());
    QCOMPARE(m_world.state(), INITIALIZED);
}

void tst_TovraMainSelfProvisioning::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMainSelfProvisioning::refusedInvitationIsShown()
{
    QSignalSpy refused(helper(), &UserSelfProvisioningHelper::invalidInviteCode);
    helper()->cloudBegin(kEmail, QStringLiteral("NO-SUCH-CODE"));
    QTRY_COMPARE_WITH_TIMEOUT(m_world.front->messageTexts(),
        QStringList { UserSelfProvisioningHelper::invalidInviteCodeText() }, kWaitMs);
    QCOMPARE(refused.size(), 1);
    // As the controller shows its errors: no title, no buttons.
    const QVariantList box = m_world.front->last(QStringLiteral("showMessageBox"));
    QCOMPARE(box.value(1).toString(), QString());
    QVERIFY(box.value(2).toList().isEmpty());
    QCOMPARE(helper()->page(), int(UserSelfProvisioningHelper::PageEmailAndCode));
    QCOMPARE(m_world.requestsEndingWith("/registerUser.php"), 0);
}

void tst_TovraMainSelfProvisioning::identityVideoWordsComeFromTheController()
{
    m_world.front->calls.clear();
    helper()->beginRecording();
    QCOMPARE(helper()->page(), int(UserSelfProvisioningHelper::PageRecordVideo));
    QCOMPARE(m_world.front->count(QStringLiteral("setRandomWords")), 1);
    const QStringList shown
        = m_world.front->last(QStringLiteral("setRandomWords")).value(0).toStringList();
    // The nine words of the pre-registration key the controller renewed for this recording.
    QCOMPARE(shown.size(), 9);
    QCOMPARE(shown, m_world.main->preRegistrationKeyPhrase());
    m_videoWords = shown;

    // The front end's recorder names where the raw video is; one that never appears there makes
    // the user record again.
    World::clearLog();
    m_world.front->rawVideo = m_world.dataPath(QStringLiteral("never-recorded.wmv"));
    m_world.front->compressedVideo = m_world.dataPath(QStringLiteral("compressed.mp4"));
    helper()->uploadVideo();
    QTRY_COMPARE_WITH_TIMEOUT(m_world.front->messageTexts(),
        QStringList { UserSelfProvisioningHelper::reRecordVideoText() }, 10000);
    QCOMPARE(helper()->page(), int(UserSelfProvisioningHelper::PageVideoPermission));
    if (!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        QCOMPARE(World::logged(QStringLiteral("Cannot open uncompressed video file(")
                     + m_world.front->rawVideo + QLatin1Char(')')),
            1);
    }
}

// In the cloud the password page shows while the video is compressed and sent, and the password
// step resets the device before it registers.
void tst_TovraMainSelfProvisioning::resetLeavesTheVideoInUse()
{
    const QDir verify = runtimeVerifyDir();
    QVERIFY(verify.mkpath(QStringLiteral(".")));
    const QStringList inVerify { QStringLiteral("video_compressed.mp4"),
        QStringLiteral("video_uncompressed.mp4") };
    const QString attachment
        = runtimeAttachmentFilesDir().absoluteFilePath(QStringLiteral("a.bin"));
    QVERIFY(runtimeAttachmentFilesDir().mkpath(QStringLiteral(".")));
    QStringList paths { attachment };
    for (const QString &name : inVerify)
        paths << verify.absoluteFilePath(name);
    for (const QString &path : qAsConst(paths)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("recorded") > 0);
    }
    // The reset spares files younger than 2 s: these have to be older.
    const auto aged = [&paths] {
        return std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) {
            const QFileInfo info(path);
            const QDateTime made
                = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
            return made.secsTo(QDateTime::currentDateTime()) > 2;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(aged(), 10000);

    // Held as the registration holds it: the controller passes the hold on to the front end.
    m_world.front->setRecordedVideoInUse(true);
    m_world.main->slotResetAccount();
    QCOMPARE(verify.entryList(QDir::Files, QDir::Name), inVerify);
    QVERIFY(!QFile::exists(attachment));

    // Once the video is no longer in use the reset empties the folder as before.
    m_world.front->setRecordedVideoInUse(false);
    m_world.main->slotResetAccount();
    QCOMPARE(verify.entryList(QDir::Files), QStringList());
}

void tst_TovraMainSelfProvisioning::passwordStepRegistersAndSignsIn()
{
    m_world.front->calls.clear();
    World::clearTransitions();
    // A company network whose accounts are named by their e-mail addresses.
    runtimeEnvironmentMgr()->setEmailAsUserIdMode(true);
    // The server knows the address and has nothing more to ask: the password is next.
    server().queueReply({ { QStringLiteral("api"), 0 },
        { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("transaction_id"), kTransaction } } } });
    helper()->cloudBegin(kEmail, QStringLiteral("HARBOR-1"));
    QTRY_COMPARE_WITH_TIMEOUT(
        helper()->page(), int(UserSelfProvisioningHelper::PagePassword), kWaitMs);
    QCOMPARE(helper()->transactionId(), kTransaction);

    helper()->registerWithPassword(kPassword);
    QVERIFY(helper()->inRegistrationProcess());
    // The controller reset the device for the new account and registered it; the first sign-in
    // hands the road back to the helper.
    QVERIFY(m_world.main->coreSettings()->firstLogin());
    QVERIFY(QTest::qWaitFor(
        [this] {
            return helper()->page() == UserSelfProvisioningHelper::PageContactsPermission
                || !m_world.front->messageTexts().isEmpty();
        },
        kWaitMs));
    QVERIFY2(m_world.front->messageTexts().isEmpty(), qPrintable(m_world.explain()));
    QCOMPARE(helper()->page(), int(UserSelfProvisioningHelper::PageContactsPermission));
    QCOMPARE(m_world.requestsEndingWith("/registerUser.php"), 1);
    QVERIFY(m_world.deployment->registrations().hasAccount(kEmail));
    QCOMPARE(m_world.requestsEndingWith("/doLogin.php"), 1);
    QCOMPARE(World::transitions(), QStringList { QStringLiteral("LOGIN_STARTED") });
    QCOMPARE(m_world.main->coreSettings()->lastSuccessfulUser(), kEmail);
    QCOMPARE(helper()->step(), 21);
    // The account was made on the key whose words the identity video shows.
    QVERIFY(!m_videoWords.isEmpty());
    QCOMPARE(runtimeKeyVerificationMgr()->userWords(nullptr, 2), m_videoWords);
    QVERIFY(m_world.front->messageTexts().isEmpty());

    // The address book, then no invitation: the contacts are the controller's to load.
    const int invites = m_world.requestsEndingWith("/getNetworkInvites.php");
    helper()->askForContactsYes();
    QCOMPARE(m_world.front->count(QStringLiteral("resetInviteModelStatus")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(helper()->step(), 24, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        World::logged(QStringLiteral("NETWORK INVITES GET: Checking for "
                                     "network invites in getContactManagementDone"))
            > 0,
        kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.requestsEndingWith("/getNetworkInvites.php"), invites + 2, kWaitMs);
    // From there the session loads as after any first sign-in, up to the user's screens.
    QVERIFY2(m_world.waitForState(STARTED), qPrintable(m_world.explain()));
    QVERIFY(World::transitions().contains(QStringLiteral("LOGIN_COMPLETE")));
    QCOMPARE(m_world.front->count(QStringLiteral("startSession")), 1);
    QCOMPARE(m_world.front->dashboard()->myUserId(), kEmail);
    QVERIFY(m_world.front->messageTexts().isEmpty());
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainSelfProvisioning test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainSelfProvisioning.moc"
