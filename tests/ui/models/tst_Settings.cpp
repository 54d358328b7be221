// The settings facade over a temporary settings store and the program's environment manager, its
// two-factor requests going to the loopback deployment through the runtime's task service.

#include "core/api/DeploymentSessionSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "support/TovraTestHosts.h"
#include "ui/models/Settings.h"

#include <QJsonDocument>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QtTest>

#include <memory>

namespace {

const QString kCode = QStringLiteral("246810");
const QString kWrongCode = QStringLiteral("111111");
const QString kCouldNot = QStringLiteral("Could not enable auto login.");

// The remembered password and the sign-in policy, as the settings store reads them at start-up.
class FakeSources : public QObject, public TovraSettingsSources
{
public:
    QString remembered = QStringLiteral("remembered-Secret-7");

    bool alwaysReauthenticate() override { return false; }
    bool is2FAEnabled() override { return false; }
    void watchAlwaysReauthenticate(QObject *, std::function<void()>) override { }
    QString readRememberedPassword() override { return remembered; }
    void removeRememberedPassword() override { }
    QString databaseKeyFromCache() override { return QString(); }
};

// What the facade announces, in order, with the arguments of the signals that carry any.
class SignalLog : public QObject
{
public:
    explicit SignalLog(Settings *settings)
    {
        connect(settings, &Settings::is2FAEnabledChanged, this,
            [this](bool isError, const QString &url) {
                entries << QStringLiteral("enabled %1 %2").arg(isError).arg(url);
            });
        connect(settings, &Settings::is2FAActiveChanged, this,
            [this](bool isError) { entries << QStringLiteral("active %1").arg(isError); });
        connect(settings, &Settings::isAutoLoginEnabledChanged, this,
            [this](bool isError, bool passwordFail, const QString &msg1, const QString &msg2) {
                entries << QStringLiteral("autologin %1 %2 %3|%4")
                               .arg(isError)
                               .arg(passwordFail)
                               .arg(msg1, msg2);
            });
    }
    QStringList entries;
};

} // namespace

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
    void enableTwoFactorFetchesTheCode_data();
    void enableTwoFactorFetchesTheCode();
    void enableOrDisableWithoutChangeSendsNothing();
    void disableTwoFactorSendsNothing();
    void confirmTwoFactor();
    void confirmWithWrongCode_data();
    void confirmWithWrongCode();
    void revokeTwoFactor();
    void requestsWithoutSessionFail();
    void withoutRuntimeRequestsFailAtOnce();

private:
    EnvironmentMgr *env() const { return runtimeEnvironmentMgr(); }
    int requestsTo(const QByteArray &path) const;
    bool twoFactorOnServer() const
    {
        return m_fixture.deployment->accountSecurity().twoFactorActive(QStringLiteral("alice"));
    }
    bool storedFlag(const char *key) const;
    QStringList waitFor(SignalLog &log, int count);

    QTemporaryDir m_home;
    DeploymentSession m_fixture;
    std::unique_ptr<TovraSettings> m_store;
};

void tst_Settings::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The settings store is the native user store: under a temporary home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QVERIFY(m_fixture.setUp({}));

    // The runtime with the program's task service and environment manager alone.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_setProductType = [](int) {};
    static char name[] = "tst_Settings";
    static char *argv[] = { name, nullptr };
    QString root = runtimeDataRootPath();
    root.chop(1); // the fixture's folder, so the database stays where it is
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        m_fixture.deployment->apiBaseUrl(), QString(), true, 0, root, 1);
    QVERIFY(runtimeStarted());
    QVERIFY(env());
    QVERIFY(runtimeTaskService());
    m_fixture.deployment->accountSecurity().setAuthenticatorCode(QStringLiteral("alice"), kCode);
}

void tst_Settings::cleanupTestCase()
{
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

void tst_Settings::init()
{
    QVERIFY(m_fixture.open());
    QVERIFY(runtimeTaskServiceLogin());
    QTRY_COMPARE(runtimeTaskService()->serviceState(), ServiceLoggedIn);
    m_store = std::make_unique<TovraSettings>();
    m_store->clear();
    m_store->sync();
    QVERIFY(m_store->fileName().startsWith(m_home.path()));
}

void tst_Settings::cleanup()
{
    if (EnvironmentMgr *environment = env()) {
        environment->set2FAEnabled(false, false);
        environment->set2FAActive(false, false);
        environment->setAlwaysReauthenticate(false);
        environment->setUseDirectorySearch(false);
        environment->setDirectorySearchDisabled(false);
    }
    TovraTestHosts::shared().runtime.on_settingsSources = nullptr;
    m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("header"), {});
    if (m_fixture.session && twoFactorOnServer()) {
        // The account's two-factor state outlives the test on the server: turned off again here.
        TovraConfirmTwoFactor off(kCode, true);
        QVERIFY(m_fixture.run(&off));
        QVERIFY(!twoFactorOnServer());
    }
    m_store.reset();
    m_fixture.close();
}

int tst_Settings::requestsTo(const QByteArray &path) const
{
    int n = 0;
    const auto requests = m_fixture.deployment->requests();
    for (const auto &request : requests)
        n += request.path.endsWith(path) ? 1 : 0;
    return n;
}

// The two-factor flag as stored in the signed-in account's copy of the user settings.
bool tst_Settings::storedFlag(const char *key) const
{
    TovraCore::TovraAccount *account = TovraTestHosts::shared().model.account();
    if (!account)
        return false;
    const QJsonObject stored = QJsonDocument::fromJson(account->envJson).object();
    return stored.value(QLatin1String(key)).toBool();
}

QStringList tst_Settings::waitFor(SignalLog &log, int count)
{
    // The caller compares what arrived, which says more than a timeout would.
    static_cast<void>(QTest::qWaitFor([&] { return log.entries.size() >= count; }, 15000));
    // Anything announced late would show up here too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return log.entries;
}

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
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 41);
    for (int i = 0; i < 41; ++i) {
        const QMetaProperty p = meta.property(meta.propertyOffset() + i);
        const Property &want = properties[i];
        QCOMPARE(p.name(), want.name);
        QCOMPARE(p.typeName(), want.type);
        QCOMPARE(p.isWritable(), want.writable);
        QCOMPARE(p.isConstant(), want.constant);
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
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 40);
    for (int i = 0; i < 40; ++i) {
        const QMetaMethod m = meta.method(meta.methodOffset() + i);
        QCOMPARE(m.methodSignature(), QByteArray(methods[i]));
        const QMetaMethod::MethodType kind = i < 25 ? QMetaMethod::Signal
            : i < 38                                ? QMetaMethod::Slot
                                                    : QMetaMethod::Method;
        QCOMPARE(m.methodType(), kind);
        QCOMPARE(m.access(), QMetaMethod::Public);
        if (i >= 38)
            QCOMPARE(m.typeName(), "QString");
    }
}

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
    QCOMPARE(settings.minTTL(), 60);
    QCOMPARE(settings.minTTL(), int(TovraCore::TovraConvo::kMinimumLifetime));
    // Members at construction.
    QCOMPARE(settings.autoLogoutTime(), -1);
    QCOMPARE(settings.verificationVideoTimeUnit(), 1200);
    QVERIFY(!settings.fileTransfer());
    QVERIFY(!settings.isDebug());
    QVERIFY(!settings.visualNotification());
    QVERIFY(!settings.audioNotification());
    QVERIFY(settings.isPasswordConfigured());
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
    QTest::newRow("other system") << "debian"
                                  << "7" << false;
}

void tst_Settings::windows7Test()
{
    QFETCH(QString, type);
    QFETCH(QString, version);
    QFETCH(bool, windows7);
    QCOMPARE(Settings::isWindows7System(type, version), windows7);
}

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

    QSignalSpy unlock(&settings, &Settings::isAutoUnlockMessagesChanged);
    QVERIFY(!settings.isAutoUnlockMessages());
    settings.setAutoUnlockMessages(true);
    settings.setAutoUnlockMessages(true);
    QCOMPARE(unlock.count(), 1);
    QVERIFY(settings.isAutoUnlockMessages());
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
    QVERIFY(!settings.isAutoLoginEnabled());
}

void tst_Settings::withoutStoreNothingIsReadOrWritten()
{
    QSettings plain(m_home.path() + QStringLiteral("/plain.ini"), QSettings::IniFormat);
    plain.setValue(QStringLiteral("autologin"), true);
    plain.setValue(QStringLiteral("changepwenabled"), true);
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
    QCOMPARE(plain.allKeys().size(), 2);
}

void tst_Settings::passwordComesFromMemoryOnly()
{
    FakeSources sources;
    TovraTestHosts::shared().runtime.on_settingsSources = [&sources] { return &sources; };
    m_store->setAutoLogin(true);
    TovraAppContext appContext;
    m_store->initialize(&appContext); // loads the remembered password into memory
    Settings settings(m_store.get());
    QCOMPARE(settings.getPassword(), sources.remembered);
    m_store->clearPassword();
    QVERIFY(settings.getPassword().isEmpty());
}

void tst_Settings::autoLoginRules_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("sso");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("twoFactor");
    QTest::addColumn<bool>("reauth");
    QTest::addColumn<QString>("signal"); // "" none
    QTest::addColumn<bool>("storedAfter");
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
    QTest::newRow("off is never refused")
        << true << false << false << true << true << done << false;
    QTest::newRow("already on") << true << false << true << false << false << QString() << true;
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
    m_store->setAutoLogin(stored);
    if (sso)
        m_store->setSsoNetworkId(QStringLiteral("net-7"));
    env()->set2FAActive(twoFactor, false);
    env()->setAlwaysReauthenticate(reauth);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.setAutoLoginEnabled(flag);
    QCOMPARE(log.entries, signal.isEmpty() ? QStringList() : QStringList { signal });
    QCOMPARE(settings.isAutoLoginEnabled(), storedAfter);
    TovraSettings reread;
    QCOMPARE(reread.value(QStringLiteral("autologin"), false).toBool(), sso ? stored : storedAfter);
}

void tst_Settings::alphaSwitchesAnnounceButKeepTheirValue()
{
    struct Switch
    {
        void (Settings::*write)(bool);
        void (Settings::*changed)();
        bool (Settings::*read)() const;
        bool fixed;
    };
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
        QSignalSpy spy(&settings, s.changed);
        for (bool value : { !s.fixed, !s.fixed, s.fixed }) {
            (settings.*s.write)(value);
            QCOMPARE((settings.*s.read)(), s.fixed);
        }
        QCOMPARE(spy.count(), 3); // every write, changed or not
    }
    // The clean-attachments switch is followed by the environment.
    settings.setEnableCleanAttachments(true);
    QVERIFY(env()->enableCleanAttachments());
    Settings another(m_store.get()); // a new facade starts the switch off again
    QVERIFY(!env()->enableCleanAttachments());
}

void tst_Settings::directorySwitchIsTheUsersOptOut()
{
    env()->setUseDirectorySearch(true); // the server allows it
    env()->setDirectorySearchDisabled(true);
    Settings settings(m_store.get());
    QVERIFY(env()->useDirectorySearch()); // the facade starts with the switch off: no opt-out
    QSignalSpy changed(env(), &EnvironmentMgr::onUseDirectorySearchChanged);
    settings.setEnableDirectorySearch(true);
    QVERIFY(!env()->useDirectorySearch()); // the opposite value reaches the environment
    settings.setEnableDirectorySearch(false);
    QVERIFY(env()->useDirectorySearch());
    QCOMPARE(changed.count(), 2);
    // The switch never grants what the server withholds.
    env()->setUseDirectorySearch(false);
    settings.setEnableDirectorySearch(false);
    QVERIFY(!env()->useDirectorySearch());
}

void tst_Settings::enableTwoFactorFetchesTheCode_data()
{
    QTest::addColumn<QJsonObject>("reply"); // empty: the server's own
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("code") << QJsonObject() << true;
    QTest::newRow("refused") << QJsonObject { { QStringLiteral("api"), 5 } } << false;
    // A reply without a code text is a failure too.
    QTest::newRow("no code") << QJsonObject { { QStringLiteral("api"), 0 },
        { QStringLiteral("codes"), QJsonArray() } }
                             << false;
}

void tst_Settings::enableTwoFactorFetchesTheCode()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, succeeds);
    if (!reply.isEmpty())
        m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("header"), reply);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    const int before = requestsTo("/getQRCode.php");
    settings.set2FAEnabled(true);
    QVERIFY(log.entries.isEmpty()); // only once the reply is in
    const QString code = tovratest::TovraTestServer::qrCodeText(QStringLiteral("alice"));
    const QString expected
        = succeeds ? QStringLiteral("enabled 0 ") + code : QStringLiteral("enabled 1 GetQRCode");
    QCOMPARE(waitFor(log, 1), QStringList { expected });
    QCOMPARE(requestsTo("/getQRCode.php"), before + 1);
    QCOMPARE(env()->is2FAEnabled(), succeeds);
    QCOMPARE(settings.is2FAEnabled(), succeeds);
    QCOMPARE(storedFlag("enabled2FA"), succeeds); // persisted into the account
    QCOMPARE(env()->is2FAActive(), false);
}

void tst_Settings::enableOrDisableWithoutChangeSendsNothing()
{
    Settings settings(m_store.get());
    SignalLog log(&settings);
    const int before = m_fixture.deployment->requests().size();
    settings.set2FAEnabled(false);
    env()->set2FAEnabled(true, false);
    settings.set2FAEnabled(true);
    settings.set2FAActive(false, kCode);
    env()->set2FAActive(true, false);
    settings.set2FAActive(true, kCode);
    QCOMPARE(log.entries,
        QStringList({ QStringLiteral("enabled 1 EQUAL"), QStringLiteral("enabled 1 EQUAL"),
            QStringLiteral("active 1"), QStringLiteral("active 1") }));
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture.deployment->requests().size(), before);
    QVERIFY(env()->is2FAEnabled() && env()->is2FAActive());
}

void tst_Settings::disableTwoFactorSendsNothing()
{
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1).size(), 1);
    QVERIFY(storedFlag("enabled2FA"));
    log.entries.clear();
    const int before = m_fixture.deployment->requests().size();
    settings.set2FAEnabled(false);
    QCOMPARE(log.entries, QStringList { QStringLiteral("enabled 0 ") });
    QVERIFY(!env()->is2FAEnabled());
    QVERIFY(!storedFlag("enabled2FA"));
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture.deployment->requests().size(), before);
}

void tst_Settings::confirmTwoFactor()
{
    m_store->setAutoLogin(true);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1).size(), 1);
    log.entries.clear();

    settings.set2FAActive(true, kCode);
    // Automatic sign-in goes off first, announced as a success.
    QCOMPARE(waitFor(log, 2),
        QStringList({ QStringLiteral("autologin 0 0 ") + kCouldNot + QLatin1Char('|'),
            QStringLiteral("active 0") }));
    QVERIFY(!settings.isAutoLoginEnabled());
    QVERIFY(env()->is2FAActive());
    QVERIFY(env()->is2FAEnabled());
    QVERIFY(storedFlag("active2FA"));
    QVERIFY(twoFactorOnServer());
    const QJsonObject sent = [this] {
        const auto requests = m_fixture.deployment->requests();
        tovratest::TovraLoopbackDeployment::SessionRequest opened;
        for (int i = requests.size() - 1; i >= 0; --i) {
            if (requests.at(i).path.endsWith("/confirmTwoFactor.php")
                && m_fixture.deployment->openSessionRequest(requests.at(i), &opened))
                return opened.body;
        }
        return QJsonObject();
    }();
    QCOMPARE(sent.value(QStringLiteral("code")).toString(), kCode);
    QCOMPARE(sent.value(QStringLiteral("disable")).toBool(), false);

    // With automatic sign-in already off, only the confirmation is heard.
    settings.set2FAActive(false, kCode);
    QCOMPARE(waitFor(log, 4).size(), 4);
    log.entries.clear();
    env()->set2FAEnabled(true, false);
    settings.set2FAActive(true, kCode);
    QCOMPARE(waitFor(log, 1), QStringList { QStringLiteral("active 0") });
}

void tst_Settings::confirmWithWrongCode_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("first");
    QTest::newRow("enabled") << true << QStringLiteral("enabled 0 ");
    // Nothing to drop: the drop reports that nothing changed.
    QTest::newRow("not enabled") << false << QStringLiteral("enabled 1 EQUAL");
}

void tst_Settings::confirmWithWrongCode()
{
    QFETCH(bool, enabled);
    QFETCH(QString, first);
    m_store->setAutoLogin(true);
    env()->set2FAEnabled(enabled, false);
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAActive(true, kWrongCode);
    QCOMPARE(waitFor(log, 2), QStringList({ first, QStringLiteral("active 1") }));
    QVERIFY(!env()->is2FAEnabled());
    QVERIFY(!env()->is2FAActive());
    QVERIFY(settings.isAutoLoginEnabled()); // untouched by a failed confirmation
    QVERIFY(!twoFactorOnServer());
}

void tst_Settings::revokeTwoFactor()
{
    Settings settings(m_store.get());
    SignalLog log(&settings);
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1).size(), 1);
    settings.set2FAActive(true, kCode);
    QCOMPARE(waitFor(log, 2).last(), QStringLiteral("active 0"));
    log.entries.clear();

    // A wrong code changes nothing.
    settings.set2FAActive(false, kWrongCode);
    QCOMPARE(waitFor(log, 1), QStringList { QStringLiteral("active 1") });
    QVERIFY(env()->is2FAActive() && env()->is2FAEnabled());
    QVERIFY(twoFactorOnServer());
    log.entries.clear();

    settings.set2FAActive(false, kCode);
    QCOMPARE(
        waitFor(log, 2), QStringList({ QStringLiteral("enabled 0 "), QStringLiteral("active 0") }));
    QVERIFY(!env()->is2FAActive());
    QVERIFY(!env()->is2FAEnabled());
    QVERIFY(!storedFlag("active2FA"));
    QVERIFY(!storedFlag("enabled2FA"));
    QVERIFY(!twoFactorOnServer());
}

void tst_Settings::requestsWithoutSessionFail()
{
    // Nothing goes out without a session; the completion still reports the failure.
    TovraCore::TovraSession::closeSession(true);
    m_fixture.session = nullptr;
    Settings settings(m_store.get());
    SignalLog log(&settings);
    const int before = m_fixture.deployment->requests().size();
    settings.set2FAEnabled(true);
    QCOMPARE(waitFor(log, 1), QStringList { QStringLiteral("enabled 1 GetQRCode") });
    env()->set2FAEnabled(true, false);
    settings.set2FAActive(true, kCode);
    QCOMPARE(waitFor(log, 3),
        QStringList({ QStringLiteral("enabled 1 GetQRCode"), QStringLiteral("enabled 0 "),
            QStringLiteral("active 1") }));
    QCOMPARE(m_fixture.deployment->requests().size(), before);
}

// Last: it ends the runtime.
void tst_Settings::withoutRuntimeRequestsFailAtOnce()
{
    runtimeShutdown();
    QVERIFY(!env());
    Settings settings(m_store.get());
    SignalLog log(&settings);
    const int before = m_fixture.deployment->requests().size();
    settings.set2FAEnabled(true);
    settings.set2FAActive(true, kCode);
    // At once, not after a reply that will never come.
    QCOMPARE(log.entries,
        QStringList({ QStringLiteral("enabled 1 GetQRCode"), QStringLiteral("enabled 1 EQUAL"),
            QStringLiteral("active 1") }));
    QVERIFY(!settings.is2FAEnabled() && !settings.is2FAActive());
    QCOMPARE(m_fixture.deployment->requests().size(), before);
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_Settings.moc"
