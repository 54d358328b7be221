// The sign-in receipt, one step at a time: given a login outcome, what each step of the sign-in
// controller does to the screens, the settings, the remembered password and the log. The data
// folder is set up, the runtime is not started: whatever a step posts goes nowhere.

#include "app/support/TovraMainProfile.h"
#include "app/support/TovraMainTestAccess.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraSettings.h"
#include "signin/TovraLoginContext.h"
#include "ui/front/TovraLoginMode.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <functional>

namespace {

using Step = std::function<void(SignInController *, TovraLoginContext *)>;

// Steps by name, as the rows name them.
const QHash<QString, Step> &steps()
{
    // Two kinds of step share one signature here. Steps that take the receipt are stored as member
    // pointers, which std::function calls on the controller passed as first argument. Steps
    // without a receipt parameter need a lambda that drops it. The key is the text in a row's step
    // column, so a new step needs an entry here before a row can name it.
    static const QHash<QString, Step> table {
        { "rememberLoginInput", &SignInController::rememberLoginInput },
        { "configureFileTransfer", &SignInController::configureFileTransfer },
        { "handOverToSsoMigration", &SignInController::handOverToSsoMigration },
        { "renewKeyCaches", &SignInController::renewKeyCaches },
        { "stopForUpgrade", &SignInController::stopForUpgrade },
        { "adoptSession", &SignInController::adoptSession },
        { "loadOnFreshSignIn",
            [](SignInController *c, TovraLoginContext *) { c->loadOnFreshSignIn(); } },
        { "askForOneTimeCode",
            [](SignInController *c, TovraLoginContext *) { c->askForOneTimeCode(); } },
        { "refuseOffline", &SignInController::refuseOffline },
        { "scheduleDeviceReRegistration", &SignInController::scheduleDeviceReRegistration },
        { "forgetChangedPassword",
            [](SignInController *c, TovraLoginContext *) { c->forgetChangedPassword(); } },
        { "reportRefusal", &SignInController::reportRefusal },
    };
    return table;
}

// A row lists only what differs from a plain success, and a key it leaves out takes the default
// here. The second-factor row, for instance, gives status 0 and apiStatus 52, and keeps the
// default user, empty texts and false flags. A misspelt key raises no error, it just leaves the
// default in place.
void applyOutcome(TovraLoginContext *ls, const QVariantMap &outcome)
{
    ls->status = outcome.value(QStringLiteral("status"), 1).toInt();
    ls->apiStatus = outcome.value(QStringLiteral("apiStatus"), 0).toInt();
    ls->errorText = outcome.value(QStringLiteral("errorText")).toString();
    ls->userName = outcome.value(QStringLiteral("userName"), QStringLiteral("carol")).toString();
    // Not taken from the row: receiptStep() searches the log for this text after each step, so it
    // has to be set and distinctive.
    ls->password = QStringLiteral("carol-pass-1");
    ls->storageBucketId = outcome.value(QStringLiteral("storageBucketId")).toString();
    ls->storageAccessKey = outcome.value(QStringLiteral("storageAccessKey")).toString();
    ls->storageSecret = outcome.value(QStringLiteral("storageSecret")).toString();
    ls->storageUrl = outcome.value(QStringLiteral("storageUrl")).toString();
    ls->forceUpgrade = outcome.value(QStringLiteral("forceUpgrade")).toBool();
    ls->ssoMigration = outcome.value(QStringLiteral("ssoMigration")).toBool();
    ls->passwordChangeReceived = outcome.value(QStringLiteral("passwordChangeReceived")).toBool();
    ls->refused = outcome.value(QStringLiteral("refused")).toBool();
    ls->localDataDamaged = outcome.value(QStringLiteral("localDataDamaged")).toBool();
    ls->unlockImpossible = outcome.value(QStringLiteral("unlockImpossible")).toBool();
    // The default of -1 stands for no detail given. The refused-password row sets 2, and that
    // number comes back in the text it expects, "You have 2 attempts left".
    ls->failureDetail = outcome.value(QStringLiteral("failureDetail"), -1).toInt();
}

// Two rows expect this text, the offline step and the refusal without an answer. It is compared
// whole, so a change of wording in the controller has to be made here too.
const QString kNoNetwork = QStringLiteral(
    "Login failed due to no network connectivity. Please try again later, when network "
    "connectivity is restored, or contact your administrator.");
// Has to stay outside the values of TovraLoginMode, since a mode equal to it would be read as no
// stop expected.
constexpr int kNoStop = -1;
// Neither 0 nor 1, so the final online check is skipped. The flag then starts as false, because
// the start value is computed as online == 0.
constexpr int kAnyOnline = -1;

} // namespace

// All rows share one tovraMain and one profile, so whatever a step changes lasts into the next
// row. receiptStep() therefore sets the state, flags, counter, files and recordings again before
// each step.
class tst_TovraMainReceiptSteps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void receiptStep_data();
    void receiptStep();

private:
    void writeRememberedPassword();
    bool rememberedPasswordKept() const;

    TovraMainTest::Profile m_profile;
    // Null until initTestCase() has run; cleanupTestCase() hands it to the profile to be taken
    // down.
    tovraMain *m_main = nullptr;
};

// The order matters: the profile is set up first because the main object is created from its
// options. The front end is checked after onStartup(), since the rows use that pointer without a
// check of their own.
void tst_TovraMainReceiptSteps::initTestCase()
{
    QVERIFY(m_profile.setUp());
    m_main = tovraMain::instance(qobject_cast<QApplication *>(qApp), true, m_profile.options());
    QVERIFY(m_main);
    m_main->onStartup();
    QVERIFY(m_profile.front);
    m_profile.captureLog();
}

void tst_TovraMainReceiptSteps::cleanupTestCase()
{
    m_profile.tearDown(m_main);
}

// Run before each row, because an earlier step may have removed the files. The content is
// arbitrary, as the rows look only at whether the files exist.
void tst_TovraMainReceiptSteps::writeRememberedPassword()
{
    for (const char *name : { "pcc.tvr", "pcd.tvr" }) {
        QFile file(runtimeDataFilePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("remembered");
    }
}

// Both files have to exist. If a step removes just one of them, the password already counts as
// forgotten.
bool tst_TovraMainReceiptSteps::rememberedPasswordKept() const
{
    return QFile::exists(runtimeDataFilePath(QStringLiteral("pcc.tvr")))
        && QFile::exists(runtimeDataFilePath(QStringLiteral("pcd.tvr")));
}

// Values are streamed in the order of the columns and must have the column's type, which is why
// the login modes are cast to int.
void tst_TovraMainReceiptSteps::receiptStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QVariantMap>("outcome");
    // A front-end call the step makes (empty: none looked for).
    QTest::addColumn<QString>("called");
    // The mode the front end's session stops with, or kNoStop.
    QTest::addColumn<int>("stopMode");
    // The text of the one box shown (empty: no box).
    QTest::addColumn<QString>("shown");
    // A log line the step writes (empty: none looked for).
    QTest::addColumn<QString>("logged");
    // Failed sign-in attempts afterwards; every row starts from 2.
    QTest::addColumn<int>("attempts");
    // Whether the remembered password's files are still there (a sign-out removes them).
    QTest::addColumn<bool>("rememberedKept");
    // Whether the sign-in counts as online afterwards (0 or 1), or kAnyOnline.
    QTest::addColumn<int>("online");

    const QVariantMap success;
    const QVariantMap storage { { "storageBucketId", "bucket-7" }, { "storageAccessKey", "key-7" },
        { "storageSecret", "s3-secret-7" }, { "storageUrl", "https://files.invalid" } };
    // Differs from the complete set by one key, so the refusal can be put down to the absent
    // address alone.
    QVariantMap storageWithoutUrl = storage;
    storageWithoutUrl.remove(QStringLiteral("storageUrl"));

    QTest::newRow("input reaches the front end")
        << "rememberLoginInput" << success << "storeLoginInput" << kNoStop << QString() << QString()
        << 2 << true << kAnyOnline;
    QTest::newRow("complete storage configures the transfers")
        << "configureFileTransfer" << storage << QString() << kNoStop << QString()
        << "FILE TRANSFER SERVICE (S3): Successful config, bucket-7, https://files.invalid" << 2
        << true << kAnyOnline;
    QTest::newRow("incomplete storage is refused")
        << "configureFileTransfer" << storageWithoutUrl << QString() << kNoStop << QString()
        << "FILE TRANSFER SERVICE (S3): Failed config, Invalid S3 information." << 2 << true
        << kAnyOnline;
    QTest::newRow("single sign-on migration signs out to it")
        << "handOverToSsoMigration" << QVariantMap { { "ssoMigration", true } } << QString()
        << int(TovraLoginMode::LOGIN_SSO_MIGRATION) << QString() << QString() << 2 << false
        << kAnyOnline;
    // The files go here although no session stop is expected, so their removal does not depend on
    // a sign-out.
    QTest::newRow("key caches are made anew") << "renewKeyCaches" << success << QString() << kNoStop
                                              << QString() << QString() << 2 << false << kAnyOnline;
    QTest::newRow("required upgrade prompts and signs out")
        << "stopForUpgrade" << QVariantMap { { "forceUpgrade", true } } << "showUpdatePrompt"
        << int(TovraLoginMode::LOGIN_NATIVE) << QString()
        << "Login succeeded but force upgrade required!" << 2 << false << kAnyOnline;
    QTest::newRow("accepted session is online")
        << "adoptSession" << success << QString() << kNoStop << QString()
        << "Login succeeded with server" << 2 << true << 1;
    QTest::newRow("fresh sign-in clears the failed attempts")
        << "loadOnFreshSignIn" << success << QString() << kNoStop << QString() << QString() << 0
        << true << kAnyOnline;
    QTest::newRow("second factor asked for")
        << "askForOneTimeCode" << QVariantMap { { "status", 0 }, { "apiStatus", 52 } }
        << "showLoginScreenWithOTP" << kNoStop << QString() << QString() << 2 << true << kAnyOnline;
    // The counter drops from 2 to 0 and the online flag, started as true, has to end as false.
    QTest::newRow("offline sign-in is turned away")
        << "refuseOffline" << QVariantMap { { "status", 0 }, { "apiStatus", -100 } } << QString()
        << int(TovraLoginMode::LOGIN_NATIVE) << kNoNetwork << QString() << 0 << false << 0;
    QTest::newRow("password changed elsewhere forgets the remembered one")
        << "forgetChangedPassword" << QVariantMap { { "passwordChangeReceived", true } }
        << "resetAndShowInitialScreen" << kNoStop << QString() << QString() << 2 << false
        << kAnyOnline;
    // The server's text is shown unchanged. The session stops, yet the remembered password stays
    // and the counter remains at 2.
    QTest::newRow("server kick-out")
        << "reportRefusal"
        << QVariantMap { { "status", 0 }, { "apiStatus", 3 }, { "errorText", "kicked out" } }
        << QString() << int(TovraLoginMode::LOGIN_NATIVE) << "kicked out" << QString() << 2 << true
        << kAnyOnline;
    // With refused set the counter goes from 2 to 3, and the box shows a text built from
    // failureDetail instead of errorText.
    QTest::newRow("refused password counts")
        << "reportRefusal"
        << QVariantMap { { "status", 0 }, { "apiStatus", 13 }, { "refused", true },
               { "errorText", "Invalid password" }, { "failureDetail", 2 } }
        << QString() << int(TovraLoginMode::LOGIN_NATIVE)
        << "You have 2 attempts left before your account will be suspended for 24 hours"
        << QString() << 3 << true << kAnyOnline;
    QTest::newRow("damaged data offers the reset")
        << "reportRefusal"
        << QVariantMap { { "status", 0 }, { "apiStatus", -1 }, { "localDataDamaged", true },
               { "errorText", "damaged" } }
        << QString() << int(TovraLoginMode::LOGIN_NATIVE) << "damaged" << QString() << 2 << true
        << kAnyOnline;
    // Same status and apiStatus as the offline row, but a different step: here the counter stays
    // at 2 and the remembered password is kept.
    QTest::newRow("no answer counts nothing")
        << "reportRefusal" << QVariantMap { { "status", 0 }, { "apiStatus", -100 } } << QString()
        << int(TovraLoginMode::LOGIN_NATIVE) << kNoNetwork << QString() << 2 << true << kAnyOnline;
    // Last: the reset it leads to empties the data folder and the settings.
    QTest::newRow("keys that cannot unlock register the device anew")
        << "scheduleDeviceReRegistration"
        << QVariantMap { { "status", 0 }, { "unlockImpossible", true } }
        << "setNewDeviceRegistration" << int(TovraLoginMode::LOGIN_RESET) << QString()
        << "resetting account" << 0 << false << kAnyOnline;
}

// Puts the shared objects into a known state, calls one step directly on the controller, then
// compares what the front end, settings, files and log recorded.
void tst_TovraMainReceiptSteps::receiptStep()
{
    QFETCH(QString, step);
    QFETCH(QVariantMap, outcome);
    QFETCH(QString, called);
    QFETCH(int, stopMode);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    QFETCH(int, attempts);
    QFETCH(bool, rememberedKept);
    QFETCH(int, online);

    TovraMainTestAccess::setState(*m_main, LOGIN_STARTED);
    TovraMainTestAccess::freshSignIn(*m_main) = true;
    // The opposite of what the row expects, so that the step has to set it.
    TovraMainTestAccess::onlineLogin(*m_main) = online == 0;
    // Starting from 2 keeps the outcomes apart: 0 means the step cleared the counter, 2 that it
    // left it alone, 3 that it counted a failure.
    m_main->coreSettings()->resetFailedLoginAttempts();
    m_main->coreSettings()->incrementFailedLoginAttempts();
    m_main->coreSettings()->incrementFailedLoginAttempts();
    writeRememberedPassword();
    // Emptied after the preparation, right before the step, so that the checks see only what the
    // step causes.
    m_profile.front->calls.clear();
    m_profile.front->stopModes.clear();
    m_profile.front->boxTexts.clear();
    m_profile.log().clear();

    TovraLoginContext receipt;
    applyOutcome(&receipt, outcome);
    // For an unknown name value() would return an empty std::function, and calling that throws.
    // This check turns a mistyped step into an ordinary test failure.
    QVERIFY(steps().contains(step));
    steps().value(step)(m_main->signInController(), &receipt);

    // Waits with the event loop running, so a call that reaches the front end through a posted
    // event is found as well.
    if (!called.isEmpty())
        QTRY_VERIFY2(
            m_profile.front->count(called) > 0, qPrintable(m_profile.front->names().join(' ')));
    if (stopMode == kNoStop)
        QVERIFY(m_profile.front->stopModes.isEmpty());
    else
        QCOMPARE(m_profile.front->stopModes.value(m_profile.front->stopModes.size() - 1), stopMode);
    // The whole list is compared, so a second box fails the row even if the expected text is among
    // them.
    if (shown.isEmpty())
        QVERIFY2(m_profile.front->messageTexts().isEmpty(),
            qPrintable(m_profile.front->messageTexts().join('/')));
    else
        QCOMPARE(m_profile.front->messageTexts(), QStringList { shown });
    // contains() on the list matches entire entries, so the row has to give the complete line, not
    // a part of it.
    if (!logged.isEmpty())
        QVERIFY2(m_profile.log().contains(logged), qPrintable(m_profile.log().join('\n')));
    QCOMPARE(
        m_main->coreSettings()->value(QStringLiteral("failedLoginAttempts"), 0).toInt(), attempts);
    QCOMPARE(rememberedPasswordKept(), rememberedKept);
    if (online != kAnyOnline)
        QCOMPARE(TovraMainTestAccess::onlineLogin(*m_main), online == 1);
    // Neither the password nor the storage secret is ever logged.
    QVERIFY(m_profile.log().filter(receipt.password).isEmpty());
    // An empty text is part of every line, so filter() would return the whole log for rows without
    // storage data. In practice the two storage rows are checked here.
    if (!receipt.storageSecret.isEmpty())
        QVERIFY(m_profile.log().filter(receipt.storageSecret).isEmpty());
    // Objects the step released with deleteLater() are destroyed now instead of during a later
    // row. Other posted events are not delivered by this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates the application object that initTestCase() casts to QApplication.
QTEST_MAIN(tst_TovraMainReceiptSteps)
#include "tst_TovraMainReceiptSteps.moc"
