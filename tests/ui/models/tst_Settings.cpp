// The settings facade over a temporary settings store and the program's environment manager, in a
// runtime without task service.

#include "SettingsTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "support/TovraTestHosts.h"
#include "ui/models/Settings.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using SettingsTest::kCouldNot;
using SettingsTest::SignalLog;

namespace {

// An arbitrary code handed to set2FAActive in the last test. The log entries expected there do not
// contain it, so its digits do not decide the result.
const QString kCode = QStringLiteral("246810");

// The remembered password and the sign-in policy, as the settings store reads them at start-up.
class FakeSources : public QObject, public TovraSettingsSources
{
public:
    // Has to be non-empty: passwordComesFromMemoryOnly tells a loaded password from a cleared one
    // by comparing getPassword() with this field and then with an empty string.
    QString remembered = QStringLiteral("remembered-Secret-7");

    bool alwaysReauthenticate() override { return false; }
    bool is2FAEnabled() override { return false; }
    // Drops the callback, so this fake does not report a policy change to the store later on.
    void watchAlwaysReauthenticate(QObject *, std::function<void()>) override { }
    QString readRememberedPassword() override { return remembered; }
    // Leaves the remembered field as it is. The test can therefore still compare against it after
    // the store has dealt with its sources.
    void removeRememberedPassword() override { }
    QString databaseKeyFromCache() override { return QString(); }
};

} // namespace

// Each test prepares the store and the environment manager first, then builds its own Settings
// over m_store and checks three things: what the facade returns, which signals it emits, and what
// reaches the store or the environment. init() gives every test an emptied store, while the
// runtime and its environment manager live from initTestCase to cleanupTestCase. Environment flags
// therefore carry over between tests unless cleanup() puts them back, and a test that sets a
// further flag needs a matching line there.
class tst_Settings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void metaObjectOrder();
    void linuxBuildConstants();
    void editionFlagsComeFromTheConstructor_data();
    void editionFlagsComeFromTheConstructor();
    void windows7Test_data();
    void windows7Test();
    void memberWritersEmitOnlyOnChange();
    void storeSwitches();
    void withoutStoreNothingIsReadOrWritten();
    void passwordComesFromMemoryOnly();
    void autoLoginRules_data();
    void autoLoginRules();
    void alphaSwitchesAnnounceButKeepTheirValue();
    void directorySwitchIsTheUsersOptOut();
    void withoutTaskServiceRequestsFailAtOnce();

private:
    // Asks the runtime at each call instead of keeping a pointer, so it is usable between
    // runtimeInit and runtimeShutdown. initTestCase checks once that the result is not null.
    EnvironmentMgr *env() const { return runtimeEnvironmentMgr(); }

    // Members are destroyed in reverse order, so the store declared last goes before the
    // directories, whose destructors delete them from disk.
    QTemporaryDir m_home;
    QTemporaryDir m_runtimeRoot;
    std::unique_ptr<TovraSettings> m_store;
};

void tst_Settings::initTestCase()
{
    // A failed QVERIFY returns from this function, and Qt Test then skips the test functions, so
    // nothing runs without its temporary directories.
    QVERIFY(m_home.isValid());
    QVERIFY(m_runtimeRoot.isValid());
    // The settings store is the native user store: under a temporary home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Sends the writable QStandardPaths locations to test directories apart from the user's own.
    // Like HOME above, it has to be in place before the first TovraSettings is constructed in
    // init().
    QStandardPaths::setTestModeEnabled(true);

    // The runtime with the program's environment manager alone.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    // Each factory hands back null, which leaves the runtime without that service. The null task
    // service is what withoutTaskServiceRequestsFailAtOnce depends on.
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_setProductType = [](int) {};
    // Static storage keeps the argument strings valid after this function returns, for as long as
    // the runtime may look at them. An array rather than a literal is needed because argv holds
    // pointers to writable char.
    static char name[] = "tst_Settings";
    static char *argv[] = { name, nullptr };
    // The count of 1 matches the single name before the terminating null in argv. This one runtime
    // serves all tests of the class until cleanupTestCase shuts it down.
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/117/src"), QString(), true, 0, m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(env());
}

void tst_Settings::cleanupTestCase()
{
    // The shutdown comes first, so the handlers installed in initTestCase are still there while
    // the runtime closes down. Only then are the shared hosts reset.
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

// Every test opens the same native store, so entries written by the previous test would still be
// there. Clearing removes them, and sync() writes the empty state out at once.
void tst_Settings::init()
{
    m_store = std::make_unique<TovraSettings>();
    m_store->clear();
    m_store->sync();
    QVERIFY(m_store->fileName().startsWith(m_home.path()));
}

// Qt Test calls this after a failed test too, so an early return from a QVERIFY cannot leave an
// environment flag set for the next test.
void tst_Settings::cleanup()
{
    env()->set2FAEnabled(false, false);
    env()->set2FAActive(false, false);
    env()->setAlwaysReauthenticate(false);
    env()->setUseDirectorySearch(false);
    env()->setDirectorySearchDisabled(false);
    // The handler set in passwordComesFromMemoryOnly captures a local FakeSources by reference.
    // That object is gone by now, so the handler must not survive into the next test.
    TovraTestHosts::shared().runtime.on_settingsSources = nullptr;
    m_store.reset();
}

// Compares the facade's meta-object with two tables by position. Indexes follow the order of
// declaration, so a property or method inserted in the middle of Settings shifts all later rows,
// and the new row has to go into the table at the same place.
void tst_Settings::metaObjectOrder()
{
    struct Property
    {
        const char *name;
        const char *type;
        const char *notify; // "" none
        bool writable;
        bool constant;
    };
    const Property properties[] = {
        { "autoLogoutTime", "int", "autoLogoutTimeChanged", true, false },
        { "visualNotification", "bool", "visualNotificationChanged", true, false },
        { "audioNotification", "bool", "audioNotificationChanged", true, false },
        { "fileTransfer", "bool", "fileTransferChanged", true, false },
        { "isDebug", "bool", "isDebugChanged", true, false },
        { "isAutoUpdate", "bool", "", false, true },
        { "isAlpha", "bool", "", false, true },
        { "isEnterprise", "bool", "", false, true },
        { "isMessenger", "bool", "", false, true },
        { "isProfessional", "bool", "", false, true },
        { "isProduct", "bool", "", false, true },
        { "isSCIF", "bool", "", false, true },
        { "isMac", "bool", "", false, true },
        { "isWindows", "bool", "", false, true },
        { "isWindows7", "bool", "", false, true },
        { "isLinux", "bool", "", false, true },
        { "ssoSupported", "bool", "", false, true },
        { "ssoEnabled", "bool", "ssoEnabledChanged", false, false },
        { "ssoNetworkId", "QString", "", false, false },
        { "nextGenUI", "bool", "", false, true },
        { "minTTL", "int", "", false, true },
        { "verificationVideoTimeUnit", "int", "verificationVideoTimeUnitChanged", true, false },
        { "enableChangePW", "bool", "enableChangePWChanged", true, false },
        { "isFriendFinderEnabled", "bool", "friendFinderEnabledChanged", false, false },
        { "isMacContactsEnabled", "bool", "macContactsEnabledChanged", false, false },
        { "is2FAEnabled", "bool", "is2FAEnabledChanged", true, false },
        { "is2FAActive", "bool", "is2FAActiveChanged", false, false },
        { "isAutoLoginEnabled", "bool", "isAutoLoginEnabledChanged", true, false },
        { "isPasswordConfigured", "bool", "isPasswordConfiguredChanged", true, false },
        { "isAutoUnlockMessages", "bool", "isAutoUnlockMessagesChanged", true, false },
        { "alwaysReauthenticate", "bool", "", false, false },
        { "isAlwaysReauthDisplayEnabled", "bool", "isAlwaysReauthDisplayEnabledChanged", false,
            false },
        { "rememberPassword", "bool", "rememberPasswordChanged", true, false },
        { "isVoiceMemoEnabled", "bool", "enableVoiceMemoChanged", true, false },
        { "isSettingsDrawerEnabled", "bool", "enableSettingsDrawerChanged", true, false },
        { "isDirectorySearchEnabled", "bool", "enableDirectorySearchChanged", true, false },
        { "isApplicationSharingEnabled", "bool", "enableApplicationSharingChanged", true, false },
        { "isAudioDeviceSelectionEnabled", "bool", "enableAudioDeviceSelectionChanged", true,
            false },
        { "isTcpFallbackEnabled", "bool", "enableTcpFallbackChanged", true, false },
        { "isForceTcpEnabled", "bool", "enableForceTcpChanged", true, false },
        { "isCleanAttachmentsEnabled", "bool", "enableCleanAttachmentsChanged", true, false },
    };
    const QMetaObject &meta = Settings::staticMetaObject;
    // The offset is the number of inherited properties, such as objectName from QObject, so the
    // difference counts those Settings declares itself. A mismatch returns here, before the loop
    // pairs properties with the wrong rows. The literal 41 has to grow together with the table.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 41);
    for (int i = 0; i < 41; ++i) {
        const QMetaProperty p = meta.property(meta.propertyOffset() + i);
        const Property &want = properties[i];
        // QCOMPARE on two const char pointers compares the text, not the addresses.
        QCOMPARE(p.name(), want.name);
        QCOMPARE(p.typeName(), want.type);
        QCOMPARE(p.isWritable(), want.writable);
        QCOMPARE(p.isConstant(), want.constant);
        // A property without a notify signal gives a null QByteArray, which compares equal to the
        // empty one built from "". Rows marked "" therefore pass only when no signal is declared.
        QCOMPARE(
            p.hasNotifySignal() ? p.notifySignal().name() : QByteArray(), QByteArray(want.notify));
    }

    const char *methods[] = {
        "autoLogoutTimeChanged()",
        "visualNotificationChanged()",
        "audioNotificationChanged()",
        "fileTransferChanged()",
        "isDebugChanged()",
        "verificationVideoTimeUnitChanged()",
        "enableChangePWChanged()",
        "enableVoiceMemoChanged()",
        "enableSettingsDrawerChanged()",
        "enableDirectorySearchChanged()",
        "enableApplicationSharingChanged()",
        "enableAudioDeviceSelectionChanged()",
        "enableTcpFallbackChanged()",
        "enableForceTcpChanged()",
        "enableCleanAttachmentsChanged()",
        "friendFinderEnabledChanged()",
        "macContactsEnabledChanged()",
        "is2FAEnabledChanged(bool,QString)",
        "is2FAActiveChanged(bool)",
        "isAutoLoginEnabledChanged(bool,bool,QString,QString)",
        "isPasswordConfiguredChanged()",
        "isAutoUnlockMessagesChanged()",
        "isAlwaysReauthDisplayEnabledChanged()",
        "rememberPasswordChanged()",
        "ssoEnabledChanged()",
        "set2FAEnabled(bool)",
        "set2FAActive(bool,QString)",
        "setAutoLoginEnabled(bool)",
        "setAutoUnlockMessages(bool)",
        "setRememberPassword(bool)",
        "setEnableVoiceMemo(bool)",
        "setEnableSettingsDrawer(bool)",
        "setEnableDirectorySearch(bool)",
        "setEnableApplicationSharing(bool)",
        "setEnableAudioDeviceSelection(bool)",
        "setEnableTcpFallback(bool)",
        "setEnableForceTcp(bool)",
        "setEnableCleanAttachments(bool)",
        "getLastLoggedInUser()",
        "getPassword()",
    };
    // Counts the facade's own methods without those of QObject. A default argument on a signal or
    // slot would add a second, shorter entry to the meta-object and so change this number.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 40);
    for (int i = 0; i < 40; ++i) {
        const QMetaMethod m = meta.method(meta.methodOffset() + i);
        QCOMPARE(m.methodSignature(), QByteArray(methods[i]));
        // moc lists signals first, then slots, then invokable methods. Here indexes 0 to 24 are
        // signals, 25 to 37 slots, and 38 and 39 the two invokable getters. Adding a signal moves
        // both limits, 25 and 38, up by one.
        const QMetaMethod::MethodType kind = i < 25 ? QMetaMethod::Signal
            : i < 38                                ? QMetaMethod::Slot
                                                    : QMetaMethod::Method;
        QCOMPARE(m.methodType(), kind);
        QCOMPARE(m.access(), QMetaMethod::Public);
        // The signatures above carry no return type, so the two getters at the end have theirs
        // checked separately.
        if (i >= 38)
            QCOMPARE(m.typeName(), "QString");
    }
}

// Builds the facade without an edition argument, so the edition flags checked here are the
// defaults.
void tst_Settings::linuxBuildConstants()
{
    Settings settings(m_store.get());
    QVERIFY(!settings.isWindows());
    QVERIFY(settings.isLinux());
    QVERIFY(!settings.isWindows7());
    QVERIFY(!settings.isMac());
#ifdef TOVRA_HAS_UPDATER
    QVERIFY(settings.isAutoUpdate());
#else
    QVERIFY(!settings.isAutoUpdate()); // no updater in this build: no update check to offer
#endif
    QVERIFY(settings.isMessenger());
    QVERIFY(settings.isProduct());
    QVERIFY(!settings.isAlpha());
    QVERIFY(!settings.isEnterprise());
    QVERIFY(!settings.isProfessional());
    QVERIFY(!settings.isSCIF());
    QVERIFY(!settings.ssoSupported());
    QVERIFY(!settings.nextGenUI());
    // The first check pins the number, the next ties it to the conversation model's minimum.
    // Changing just one of the two constants fails the test.
    QCOMPARE(settings.minTTL(), 60);
    QCOMPARE(settings.minTTL(), int(TovraCore::TovraConvo::kMinimumLifetime));
    // Members at construction.
    QCOMPARE(settings.autoLogoutTime(), -1);
    QCOMPARE(settings.verificationVideoTimeUnit(), 1200);
    QVERIFY(!settings.fileTransfer());
    QVERIFY(!settings.isDebug());
    QVERIFY(!settings.visualNotification());
    QVERIFY(!settings.audioNotification());
    // True although nothing has configured a password. memberWritersEmitOnlyOnChange shows that
    // even writing false leaves it true.
    QVERIFY(settings.isPasswordConfigured());
}

// The values in each row must follow the order of the addColumn calls. A company edition is the
// one with none of the three edition flags set, and the two company rows differ in nextGen alone,
// which shows that this flag does not hang on the edition.
void tst_Settings::editionFlagsComeFromTheConstructor_data()
{
    QTest::addColumn<bool>("messenger");
    QTest::addColumn<bool>("professional");
    QTest::addColumn<bool>("enterprise");
    QTest::addColumn<bool>("nextGen");
    QTest::newRow("company") << false << false << false << false;
    QTest::newRow("company, newer screens") << false << false << false << true;
    QTest::newRow("consumer, newer screens") << true << false << false << true;
    QTest::newRow("enterprise") << false << false << true << false;
    QTest::newRow("professional") << false << true << false << false;
}

void tst_Settings::editionFlagsComeFromTheConstructor()
{
    QFETCH(bool, messenger);
    QFETCH(bool, professional);
    QFETCH(bool, enterprise);
    QFETCH(bool, nextGen);
    SettingsEdition edition;
    edition.isMessenger = messenger;
    edition.isProfessional = professional;
    edition.isEnterprise = enterprise;
    edition.nextGenUI = nextGen;
    // The edition is filled in before construction because these properties are declared constant
    // and have no notify signal: a binding would not learn of a later change.
    Settings settings(m_store.get(), nullptr, edition);
    // Read as QML reads them, through the properties.
    QCOMPARE(settings.property("isMessenger").toBool(), messenger);
    QCOMPARE(settings.property("isProfessional").toBool(), professional);
    QCOMPARE(settings.property("isEnterprise").toBool(), enterprise);
    QCOMPARE(settings.property("nextGenUI").toBool(), nextGen);
    // The edition leaves the build's other constants alone.
    QVERIFY(settings.isProduct());
    QVERIFY(!settings.isSCIF());
    QVERIFY(!settings.ssoSupported());
}

void tst_Settings::windows7Test_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("windows7");
    QTest::newRow("7") << "windows"
                       << "7" << true;
    QTest::newRow("7sp1") << "windows"
                          << "7sp1" << true;
    QTest::newRow("10") << "windows"
                        << "10" << false;
    QTest::newRow("8.1") << "windows"
                         << "8.1" << false;
    QTest::newRow("empty version") << "windows" << QString() << false;
    // The version alone is not enough: "7" with type "debian" gives false, while "7" with
    // "windows" gives true.
    QTest::newRow("other system") << "debian"
                                  << "7" << false;
}

// The rule is a static function of type and version, so the Windows cases can be checked on any
// system without a facade.
void tst_Settings::windows7Test()
{
    QFETCH(QString, type);
    QFETCH(QString, version);
    QFETCH(bool, windows7);
    QCOMPARE(Settings::isWindows7System(type, version), windows7);
}

// The first round moves the values away from their start, for example the logout time from -1 to
// 15 and the video unit from 1200 to 600, and emits once per writer. The second round finds them
// equal and stays silent, so each of these spies ends at 1, not 2.
void tst_Settings::memberWritersEmitOnlyOnChange()
{
    Settings settings(m_store.get());
    QSignalSpy logout(&settings, &Settings::autoLogoutTimeChanged);
    QSignalSpy visual(&settings, &Settings::visualNotificationChanged);
    QSignalSpy audio(&settings, &Settings::audioNotificationChanged);
    QSignalSpy transfer(&settings, &Settings::fileTransferChanged);
    QSignalSpy debug(&settings, &Settings::isDebugChanged);
    QSignalSpy unit(&settings, &Settings::verificationVideoTimeUnitChanged);
    QSignalSpy changePw(&settings, &Settings::enableChangePWChanged);
    QSignalSpy configured(&settings, &Settings::isPasswordConfiguredChanged);
    for (int round = 0; round < 2; ++round) { // the second round writes the same values again
        settings.setAutoLogoutTime(15);
        settings.setVisualNotification(true);
        settings.setAudioNotification(true);
        settings.setFileTransfer(true);
        settings.setIsDebug(true);
        settings.setVerificationVideoTimeUnit(600);
        settings.setEnableChangePW(true);
        settings.setIsPasswordConfigured(false);
    }
    for (QSignalSpy *spy : { &logout, &visual, &audio, &transfer, &debug, &unit, &changePw })
        QCOMPARE(spy->count(), 1);
    QCOMPARE(settings.autoLogoutTime(), 15);
    QCOMPARE(settings.verificationVideoTimeUnit(), 600);
    QVERIFY(settings.visualNotification() && settings.audioNotification());
    QVERIFY(settings.fileTransfer() && settings.isDebug() && settings.enableChangePW());
    // Its argument is ignored and it always announces.
    QCOMPARE(configured.count(), 2);
    QVERIFY(settings.isPasswordConfigured());
}

void tst_Settings::storeSwitches()
{
    // These entries go in before the facade exists. A change-password entry stored after
    // construction would come too late for this facade.
    m_store->setValue(QStringLiteral("changepwenabled"), true);
    m_store->setValue(QStringLiteral("always_reauth_display"), true);
    m_store->setValue(QStringLiteral("contactspermission"), true);
    m_store->setFriendFinder(true);
    m_store->setLastSuccessfulUser(QStringLiteral("alice"));
    Settings settings(m_store.get());
    QVERIFY(settings.enableChangePW()); // read once, at construction
    QVERIFY(settings.isAlwaysReauthDisplayEnabled());
    QVERIFY(settings.isMacContactsEnabled());
    QVERIFY(settings.isFriendFinderEnabled());
    QCOMPARE(settings.getLastLoggedInUser(), QStringLiteral("alice"));

    // The spy is attached after construction, so it counts just the writes below: false to true
    // emits, true to true does not.
    QSignalSpy unlock(&settings, &Settings::isAutoUnlockMessagesChanged);
    QVERIFY(!settings.isAutoUnlockMessages());
    settings.setAutoUnlockMessages(true);
    settings.setAutoUnlockMessages(true);
    QCOMPARE(unlock.count(), 1);
    QVERIFY(settings.isAutoUnlockMessages());
    // A second store object on the same file sees the value, which shows that it reached the
    // settings and is not merely kept in the facade.
    QVERIFY(TovraSettings().autoUnlockMessages()); // written through

    QSignalSpy remember(&settings, &Settings::rememberPasswordChanged);
    settings.setRememberPassword(true);
    QVERIFY(settings.rememberPassword());
    QVERIFY(TovraSettings().rememberPassword());
    settings.setRememberPassword(false);
    QVERIFY(!settings.rememberPassword());
    QCOMPARE(remember.count(), 0); // never announced

    QSignalSpy sso(&settings, &Settings::ssoEnabledChanged);
    QSignalSpy configured(&settings, &Settings::isPasswordConfiguredChanged);
    QVERIFY(!settings.ssoEnabled());
    // One write emits two signals, since the password-configured state is announced along with
    // single sign-on. ssoEnabled follows from the id: "net-42" turns it on, an empty id turns it
    // off again.
    settings.setSsoNetworkId(QStringLiteral("net-42"));
    QCOMPARE(sso.count(), 1);
    QCOMPARE(configured.count(), 1);
    QVERIFY(settings.ssoEnabled());
    QCOMPARE(settings.ssoNetworkId(), QStringLiteral("net-42"));
    QCOMPARE(TovraSettings().ssoNetworkId(), QStringLiteral("net-42"));
    QVERIFY(settings.isAutoLoginEnabled()); // a single-sign-on network always signs in
    settings.setSsoNetworkId(QString());
    QCOMPARE(sso.count(), 2);
    QVERIFY(!settings.ssoEnabled());
    // Without a network the answer falls back to the stored auto-login entry, which init() cleared
    // and this test does not set.
    QVERIFY(!settings.isAutoLoginEnabled());
}

// Runs the same checks with a null store and with a plain QSettings that is not a TovraSettings.
// The facade treats both as having no store: reads give false or empty, writes are dropped and no
// signal is emitted.
void tst_Settings::withoutStoreNothingIsReadOrWritten()
{
    QSettings plain(m_home.path() + QStringLiteral("/plain.ini"), QSettings::IniFormat);
    // Both entries are true in the plain file, yet the checks below expect false. A facade that
    // read through a plain QSettings would fail on them.
    plain.setValue(QStringLiteral("autologin"), true);
    plain.setValue(QStringLiteral("changepwenabled"), true);
    // The cast gives both elements the type QSettings pointer. A bare nullptr beside &plain would
    // leave the list without a single type to deduce.
    for (QSettings *store : { static_cast<QSettings *>(nullptr), &plain }) {
        Settings settings(store);
        QSignalSpy login(&settings, &Settings::isAutoLoginEnabledChanged);
        QSignalSpy unlock(&settings, &Settings::isAutoUnlockMessagesChanged);
        QSignalSpy sso(&settings, &Settings::ssoEnabledChanged);
        QVERIFY(!settings.isAutoLoginEnabled());
        QVERIFY(!settings.isAutoUnlockMessages());
        QVERIFY(!settings.isAlwaysReauthDisplayEnabled());
        QVERIFY(!settings.rememberPassword());
        QVERIFY(!settings.enableChangePW());
        QVERIFY(!settings.ssoEnabled());
        QVERIFY(settings.getPassword().isEmpty());
        QVERIFY(settings.getLastLoggedInUser().isEmpty());
        settings.setAutoLoginEnabled(false);
        settings.setAutoUnlockMessages(true);
        settings.setRememberPassword(true);
        settings.setSsoNetworkId(QStringLiteral("net-1"));
        QCOMPARE(login.count() + unlock.count() + sso.count(), 0);
    }
    // Still just the two keys written above, so neither "net-1" nor the unlock and remember
    // switches ended up in the file.
    QCOMPARE(plain.allKeys().size(), 2);
}

void tst_Settings::passwordComesFromMemoryOnly()
{
    FakeSources sources;
    // Has to be installed before initialize() below, which takes the remembered password from
    // these sources.
    TovraTestHosts::shared().runtime.on_settingsSources = [&sources] { return &sources; };
    m_store->setAutoLogin(true);
    TovraAppContext appContext;
    m_store->initialize(&appContext); // loads the remembered password into memory
    Settings settings(m_store.get());
    QCOMPARE(settings.getPassword(), sources.remembered);
    m_store->clearPassword();
    // The fake still holds the password at this point, so an empty result shows that getPassword()
    // does not go back to the source once the memory is cleared.
    QVERIFY(settings.getPassword().isEmpty());
}

// Each row gives the state before the write (stored, sso), the value written (flag), the two
// policies, then the expected log entry and the value isAutoLoginEnabled() returns afterwards.
void tst_Settings::autoLoginRules_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("sso");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("twoFactor");
    QTest::addColumn<bool>("reauth");
    QTest::addColumn<QString>("signal"); // "" none
    QTest::addColumn<bool>("storedAfter");
    // Both entries carry the kCouldNot text, even the one for success. They differ in the first
    // digit, 1 for refused and 0 for done, and in the reason after the bar, which is empty on
    // success.
    const QString refused = QStringLiteral("autologin 1 0 ") + kCouldNot + QLatin1Char('|');
    const QString done = QStringLiteral("autologin 0 0 ") + kCouldNot + QLatin1Char('|');
    QTest::newRow("on") << false << false << true << false << false << done << true;
    QTest::newRow("2FA active") << false << false << true << true << false
                                << refused + QStringLiteral("2FA is set") << false;
    QTest::newRow("reauthentication")
        << false << false << true << false << true
        << refused + QStringLiteral("Reauthentication is set") << false;
    QTest::newRow("both") << false << false << true << true << true
                          << refused + QStringLiteral("2FA and reauthentication are set") << false;
    // Turning auto-login off goes through with both policies active. The same two policies refuse
    // turning it on in the row above.
    QTest::newRow("off is never refused")
        << true << false << false << true << true << done << false;
    QTest::newRow("already on") << true << false << true << false << false << QString() << true;
    // Writing the value already held gives no signal, here with both policies active.
    QTest::newRow("already off") << false << false << false << true << true << QString() << false;
    // A single-sign-on account reads as on already.
    QTest::newRow("sso account") << false << true << true << false << false << QString() << true;
}

void tst_Settings::autoLoginRules()
{
    QFETCH(bool, stored);
    QFETCH(bool, sso);
    QFETCH(bool, flag);
    QFETCH(bool, twoFactor);
    QFETCH(bool, reauth);
    QFETCH(QString, signal);
    QFETCH(bool, storedAfter);
    // Store and environment are set up before the facade is built and before the log is attached,
    // so the log holds nothing but the effect of the single write below.
    m_store->setAutoLogin(stored);
    if (sso)
        m_store->setSsoNetworkId(QStringLiteral("net-7"));
    env()->set2FAActive(twoFactor, false);
    env()->setAlwaysReauthenticate(reauth);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.setAutoLoginEnabled(flag);
    // Compares the whole list, so a second signal fails the test just as a missing one does.
    QCOMPARE(log.entries, signal.isEmpty() ? QStringList() : QStringList { signal });
    QCOMPARE(settings.isAutoLoginEnabled(), storedAfter);
    TovraSettings reread;
    // Reads the raw entry through a fresh store object. In the sso row the facade answers true
    // while the entry stays at its stored false, because writing true counted as no change; in the
    // other rows the entry equals what the facade returns.
    QCOMPARE(reread.value(QStringLiteral("autologin"), false).toBool(), sso ? stored : storedAfter);
}

void tst_Settings::alphaSwitchesAnnounceButKeepTheirValue()
{
    // One switch as pointers to its writer, signal and reader, so that a single loop can drive all
    // of them. The fixed field is the value the reader returns whatever is written.
    struct Switch
    {
        void (Settings::*write)(bool);
        void (Settings::*changed)();
        bool (Settings::*read)() const;
        bool fixed;
    };
    // Voice memo is the one switch fixed at true; the others stay false.
    const Switch switches[] = {
        { &Settings::setEnableVoiceMemo, &Settings::enableVoiceMemoChanged,
            &Settings::isVoiceMemoEnabled, true },
        { &Settings::setEnableSettingsDrawer, &Settings::enableSettingsDrawerChanged,
            &Settings::isSettingsDrawerEnabled, false },
        { &Settings::setEnableDirectorySearch, &Settings::enableDirectorySearchChanged,
            &Settings::isDirectorySearchEnabled, false },
        { &Settings::setEnableApplicationSharing, &Settings::enableApplicationSharingChanged,
            &Settings::isApplicationSharingEnabled, false },
        { &Settings::setEnableAudioDeviceSelection, &Settings::enableAudioDeviceSelectionChanged,
            &Settings::isAudioDeviceSelectionEnabled, false },
        { &Settings::setEnableTcpFallback, &Settings::enableTcpFallbackChanged,
            &Settings::isTcpFallbackEnabled, false },
        { &Settings::setEnableForceTcp, &Settings::enableForceTcpChanged,
            &Settings::isForceTcpEnabled, false },
        { &Settings::setEnableCleanAttachments, &Settings::enableCleanAttachmentsChanged,
            &Settings::isCleanAttachmentsEnabled, false },
    };
    Settings settings(m_store.get());
    for (const Switch &s : switches) {
        // Created anew for each switch, so its count starts at zero.
        QSignalSpy spy(&settings, s.changed);
        // Writes the opposite value twice, then the fixed one: true, true, false for a switch
        // fixed at false. This covers a differing write, a repeated write and one that equals what
        // is read.
        for (bool value : { !s.fixed, !s.fixed, s.fixed }) {
            (settings.*s.write)(value);
            QCOMPARE((settings.*s.read)(), s.fixed);
        }
        QCOMPARE(spy.count(), 3); // every write, changed or not
    }
    // The clean-attachments switch is followed by the environment.
    settings.setEnableCleanAttachments(true);
    QVERIFY(env()->enableCleanAttachments());
    // Built for the effect of its constructor alone, which pushes the off state into the shared
    // environment and so overrides what the first facade wrote.
    Settings another(m_store.get()); // a new facade starts the switch off again
    QVERIFY(!env()->enableCleanAttachments());
}

void tst_Settings::directorySwitchIsTheUsersOptOut()
{
    env()->setUseDirectorySearch(true); // the server allows it
    // Sets an opt-out on purpose. Search can be on after the next line only if constructing the
    // facade clears it.
    env()->setDirectorySearchDisabled(true);
    Settings settings(m_store.get());
    QVERIFY(env()->useDirectorySearch()); // the facade starts with the switch off: no opt-out
    // Attached after construction, so the change made by the constructor is not counted. The two
    // writes below switch search off and on again, which makes 2.
    QSignalSpy changed(env(), &EnvironmentMgr::onUseDirectorySearchChanged);
    settings.setEnableDirectorySearch(true);
    QVERIFY(!env()->useDirectorySearch()); // the opposite value reaches the environment
    settings.setEnableDirectorySearch(false);
    QVERIFY(env()->useDirectorySearch());
    QCOMPARE(changed.count(), 2);
    // The switch never grants what the server withholds.
    env()->setUseDirectorySearch(false);
    // Writing false removes the opt-out, but search needs the server's permission as well, and
    // that was withdrawn on the line before.
    settings.setEnableDirectorySearch(false);
    QVERIFY(!env()->useDirectorySearch());
}

void tst_Settings::withoutTaskServiceRequestsFailAtOnce()
{
    // A precondition rather than a result: the factory in initTestCase returned null, and the
    // immediate answers below hold only in that case.
    QVERIFY(!runtimeTaskService()); // this runtime has none: nothing can be posted
    Settings settings(m_store.get());
    // Attached before the two requests because their signals are emitted inside the calls. No
    // event loop runs between the calls and the comparison.
    SignalLog log(&settings);
    settings.set2FAEnabled(true);
    settings.set2FAActive(true, kCode);
    // At once, not after a reply that will never come.
    QCOMPARE(log.entries,
        QStringList({ QStringLiteral("enabled 1 GetQRCode"), QStringLiteral("enabled 1 EQUAL"),
            QStringLiteral("active 1") }));
    // The signals carry 1, yet both properties stay false: a request that could not be sent does
    // not alter the state.
    QVERIFY(!settings.is2FAEnabled() && !settings.is2FAActive());
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file instead of a header.
QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_Settings.moc"
