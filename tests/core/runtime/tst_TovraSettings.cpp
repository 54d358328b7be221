/*
 * Exercises TovraSettings against a real settings file in a temporary home, and its initialize()
 * against a counting fake. initTestCase() redirects the paths once, and init() empties the store
 * and unhooks the fake before a test starts. Tests then write through one settings object and
 * check the result through a getter, a second object or the raw file text. Tests that need policy
 * answers, a password or a database key install a FakeSources with useSources(), which has to
 * happen before initialize() is called.
 */
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraSettings.h"
#include "support/TovraTestHosts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Stands in for the environment manager, the session's key cache and the controller's
// remembered-password files, counting what the settings store asks of them.
class FakeSources : public QObject, public TovraSettingsSources
{
    Q_OBJECT
public:
    // These two are the fake's answers about policy. Tests set them before initialize(), or change
    // the first one just before emitting the signal.
    bool policyReauthenticate = false;
    bool twoFactor = false;
    // secretsNeverReachTheStore searches the file for this text and for cachedKey, so both must
    // stay strings that no ordinary setting contains.
    QString rememberedPassword = QStringLiteral("remembered-Secret-1");
    QString cachedKey = QStringLiteral("c0ffee-cached-db-key");
    // The counters start at zero because a test creates its own fake. They tell a value that was
    // never asked for from one that was fetched and then dropped.
    int readCalls = 0;
    int removeCalls = 0;
    int keyCalls = 0;

    bool alwaysReauthenticate() override { return policyReauthenticate; }
    bool is2FAEnabled() override { return twoFactor; }
    // The receiver is the context object of the connection, so Qt drops the handler when the
    // receiver is destroyed; policyWatchEndsWithTheSettings depends on that. The handler gets no
    // value and has to ask alwaysReauthenticate() for the new state.
    void watchAlwaysReauthenticate(QObject *receiver, std::function<void()> handler) override
    {
        connect(
            this, &FakeSources::signalAlwaysReauthenticateChanged, receiver, std::move(handler));
    }
    QString readRememberedPassword() override
    {
        ++readCalls;
        return rememberedPassword;
    }
    // Counts the request and leaves rememberedPassword as it is, so a test can still compare with
    // it afterwards.
    void removeRememberedPassword() override { ++removeCalls; }
    QString databaseKeyFromCache() override
    {
        ++keyCalls;
        return cachedKey;
    }

signals:
    void signalAlwaysReauthenticateChanged();
};

// The settings read their sources through the runtime's host.
void useSources(FakeSources *fake)
{
    // The hook holds a plain pointer and owns nothing. Tests declare the fake before the settings
    // object, so the fake is destroyed last, and init() clears the hook before the next test can
    // reach a fake that is gone.
    TovraTestHosts::shared().runtime.on_settingsSources = [fake] { return fake; };
}

class tst_TovraSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once at the start and init() before a test function, for
    // data-driven tests before a row.
    void initTestCase();
    void init();

    void storeIsTheNativeUserStoreUnderTheTestHome();
    void freshStoreDefaults();
    void autoUnlockDefaultFollowsClientVariant();
    void settersReachTheStoreBeforeReturning_data();
    void settersReachTheStoreBeforeReturning();
    void emptyLastAttemptedUserRemovesTheKey();
    void failedLoginAttemptsCountAndReset();
    void ssoNetworkForcesAutoLogin();

    void initializeOnFreshInstall();
    void initializeWithAutoLoginLoadsRememberedValues();
    void initializeWithSsoNetworkRemembers();
    void initializeUnderPolicyTurnsAutoLoginOff_data();
    void initializeUnderPolicyTurnsAutoLoginOff();
    void laterPolicyChangeTurnsAutoLoginOff();
    void policyWatchEndsWithTheSettings();
    void initializeKeepsExistingDownloadFolder();
    void initializeWithoutAppContextLeavesPasswordFilesAlone();
    void initializeWithoutSources();
    void secretsNeverReachTheStore();
    void clearPasswordForgetsIt();

private:
    QString storeText() const;

    // The store and the download folder lie in this directory, which is deleted together with the
    // test object.
    QTemporaryDir m_home;
    QString m_downloads;
    QString m_storePath;
    // Its address is what lets initialize() touch the remembered-password files;
    // initializeWithoutAppContextLeavesPasswordFilesAlone passes null instead.
    TovraAppContext m_appContext;
};

void tst_TovraSettings::initTestCase()
{
    // The order in this function matters: the home and the test mode must be in place before the
    // first TovraSettings is created at the end, or the store path would be worked out from the
    // user's real home.
    QVERIFY(m_home.isValid());
    // Both together keep every path Qt derives (settings, downloads) inside the temporary home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    // The store is expected to carry the application name StillHarbor, so it cannot be taking that
    // name from the application object named here.
    QCoreApplication::setApplicationName(QStringLiteral("TovraLumo"));
    m_downloads = m_home.path() + QStringLiteral("/Downloads");
    // initializeOnFreshInstall expects exactly this folder to be stored as the download directory.
    QVERIFY(QDir().mkpath(m_downloads));
    m_storePath = TovraSettings().fileName();
}

void tst_TovraSettings::init()
{
    // This comes first so that the settings object created below cannot reach the previous test's
    // fake, which no longer exists.
    TovraTestHosts::shared().runtime.on_settingsSources = nullptr;
    clientVariant = 0; // what the GUI program passes to the runtime
    TovraSettings settings;
    settings.clear();
    // clear() alone may leave the old text in the file for a while; sync() writes the empty store
    // out, so storeText() in the next test finds no leftovers.
    settings.sync();
}

// Reads the file itself: opening another settings object would flush pending writes first.
QString tst_TovraSettings::storeText() const
{
    QFile file(m_storePath);
    // A file that cannot be opened reads as empty text. A test that expects something to be absent
    // therefore has to make sure first that there is text.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void tst_TovraSettings::storeIsTheNativeUserStoreUnderTheTestHome()
{
    TovraSettings settings;
    QCOMPARE(settings.format(), QSettings::NativeFormat);
    QCOMPARE(settings.scope(), QSettings::UserScope);
    QCOMPARE(settings.organizationName(), QStringLiteral("TovraLumo"));
    QCOMPARE(settings.applicationName(), QStringLiteral("StillHarbor"));
    // The slash at the end of the prefix rules out a sibling directory whose name merely begins
    // like the temporary home.
    QVERIFY2(settings.fileName().startsWith(m_home.path() + QLatin1Char('/')),
        qPrintable(settings.fileName()));
    QVERIFY(settings.parent() == nullptr);
}

void tst_TovraSettings::freshStoreDefaults()
{
    TovraSettings settings;
    QVERIFY(settings.allKeys().isEmpty());
    // firstLogin() is the one boolean here that starts out true. The value of autoUnlockMessages()
    // depends on clientVariant, which init() has set to 0.
    QCOMPARE(settings.firstLogin(), true);
    QCOMPARE(settings.autoLogin(), false);
    QCOMPARE(settings.autoUnlockMessages(), false);
    QCOMPARE(settings.forceDeviceLockout(), 0);
    QCOMPARE(settings.ssoNetworkId(), QString());
    QCOMPARE(settings.hasSsoNetworkId(), false);
    QCOMPARE(settings.changePwEnabled(), false);
    QCOMPARE(settings.contactsPermission(), false);
    QCOMPARE(settings.downloadDirectory(), QString());
    QCOMPARE(settings.friendFinder(), false);
    QCOMPARE(settings.lastAttemptedUser(), QString());
    QCOMPARE(settings.lastSuccessfulUser(), QString());
    QCOMPARE(settings.rememberPassword(), false);
    QCOMPARE(settings.password(), QString());
    QCOMPARE(settings.cachedDatabaseKey(), QString());
    // Reading writes nothing.
    QVERIFY(settings.allKeys().isEmpty());
}

void tst_TovraSettings::autoUnlockDefaultFollowsClientVariant()
{
    TovraSettings settings;
    // The variant changes after the settings object was built, so the default has to be looked up
    // when the getter is called. With nothing stored, 2 gives true and 0 gives false.
    clientVariant = 2;
    QCOMPARE(settings.autoUnlockMessages(), true);
    // A stored value beats the default in both directions: false under variant 2 here, true under
    // variant 0 below.
    settings.setAutoUnlockMessages(false);
    QCOMPARE(settings.autoUnlockMessages(), false);

    clientVariant = 0;
    settings.setAutoUnlockMessages(true);
    QCOMPARE(settings.autoUnlockMessages(), true);
}

using Setter = void (*)(TovraSettings &, const QVariant &);
using Getter = QVariant (*)(const TovraSettings &);
// Qt Test carries row values by their metatype, so function pointer types must be declared before
// they can be columns.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)

void tst_TovraSettings::settersReachTheStoreBeforeReturning_data()
{
    // The rows wrap their lambdas in Setter(...) and Getter(...) because the stored type must
    // equal the column type; a bare lambda has a type of its own.
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<Getter>("getter");
    // The key's spelling belongs to the file format: under a changed one, a value stored by an
    // earlier run would no longer be found.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    // Each value differs from the key's default, so a setter that writes nothing fails.
    QTest::newRow("always_reauth_display")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setAlwaysReauthDisplay(v.toBool()); })
        << Getter([](const TovraSettings &s) {
               // This row reads the raw key with value(), while the other rows go through the
               // matching getter.
               return s.value(QStringLiteral("always_reauth_display"));
           })
        << QStringLiteral("always_reauth_display") << QVariant(true);
    QTest::newRow("autologin") << Setter([](TovraSettings &s, const QVariant &v) {
        s.setAutoLogin(v.toBool());
    }) << Getter([](const TovraSettings &s) { return QVariant(s.autoLogin()); })
                               << QStringLiteral("autologin") << QVariant(true);
    QTest::newRow("autounlockmsgs")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setAutoUnlockMessages(v.toBool()); })
        << Getter([](const TovraSettings &s) { return QVariant(s.autoUnlockMessages()); })
        << QStringLiteral("autounlockmsgs") << QVariant(true);
    QTest::newRow("sso_networkId")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setSsoNetworkId(v.toString()); })
        << Getter([](const TovraSettings &s) { return QVariant(s.ssoNetworkId()); })
        << QStringLiteral("sso_networkId") << QVariant(QStringLiteral("net-42"));
    QTest::newRow("contactspermission")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setContactsPermission(v.toBool()); })
        << Getter([](const TovraSettings &s) { return QVariant(s.contactsPermission()); })
        << QStringLiteral("contactspermission") << QVariant(true);
    QTest::newRow("forceDeviceLockout")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setForceDeviceLockout(v.toInt()); })
        << Getter([](const TovraSettings &s) { return QVariant(s.forceDeviceLockout()); })
        << QStringLiteral("forceDeviceLockout") << QVariant(7);
    // The path contains a blank, so this row also covers a value that has to survive quoting or
    // escaping in the file. The file check looks at the key alone, and the reopened object checks
    // the value.
    QTest::newRow("downloads") << Setter([](TovraSettings &s, const QVariant &v) {
        s.setDownloadDirectory(v.toString());
    }) << Getter([](const TovraSettings &s) { return QVariant(s.downloadDirectory()); })
                               << QStringLiteral("downloads")
                               << QVariant(QStringLiteral("/data/inbox files"));
    QTest::newRow("first_login") << Setter([](TovraSettings &s, const QVariant &v) {
        s.setFirstLogin(v.toBool());
    }) << Getter([](const TovraSettings &s) { return QVariant(s.firstLogin()); })
                                 << QStringLiteral("first_login") << QVariant(false);
    QTest::newRow("friend_finder")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setFriendFinder(v.toBool()); })
        << Getter([](const TovraSettings &s) { return QVariant(s.friendFinder()); })
        << QStringLiteral("friend_finder") << QVariant(true);
    QTest::newRow("last_attempted_user")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setLastAttemptedUser(v.toString()); })
        << Getter([](const TovraSettings &s) { return QVariant(s.lastAttemptedUser()); })
        << QStringLiteral("last_attempted_user") << QVariant(QStringLiteral("alice"));
    QTest::newRow("last_successful_user") << Setter([](TovraSettings &s, const QVariant &v) {
        s.setLastSuccessfulUser(v.toString());
    }) << Getter([](const TovraSettings &s) { return QVariant(s.lastSuccessfulUser()); })
                                          << QStringLiteral("last_successful_user")
                                          << QVariant(QStringLiteral("bob@tovra"));
    QTest::newRow("rememberPassword")
        << Setter([](TovraSettings &s, const QVariant &v) { s.setRememberPassword(v.toBool()); })
        << Getter([](const TovraSettings &s) { return QVariant(s.rememberPassword()); })
        << QStringLiteral("rememberPassword") << QVariant(true);
}

void tst_TovraSettings::settersReachTheStoreBeforeReturning()
{
    QFETCH(Setter, setter);
    QFETCH(Getter, getter);
    QFETCH(QString, key);
    QFETCH(QVariant, value);

    {
        // The file is inspected inside this scope because QSettings writes pending changes when it
        // is destroyed, which would hide a setter that forgot to sync. The line break before the
        // key and the equals sign after it make sure the whole key matches and not part of a
        // longer one.
        TovraSettings settings;
        setter(settings, value);
        // On disk already, under the key's own name, without waiting for the object to go away.
        QVERIFY2(storeText().contains(QLatin1Char('\n') + key + QLatin1Char('=')),
            qPrintable(storeText()));
    }
    // A later start reads it back.
    TovraSettings reopened;
    // A value read back from the file may arrive as text, so both sides are compared as strings: a
    // stored true becomes "true" and 7 becomes "7".
    QCOMPARE(getter(reopened).toString(), value.toString());
    // Exactly one key may exist, so a setter that also writes a second setting fails here.
    QCOMPARE(reopened.allKeys(), QStringList { key });
}

void tst_TovraSettings::emptyLastAttemptedUserRemovesTheKey()
{
    TovraSettings settings;
    settings.setLastAttemptedUser(QStringLiteral("alice"));
    QVERIFY(settings.contains(QStringLiteral("last_attempted_user")));

    // An empty name removes the key instead of storing an empty value. contains() can tell these
    // two cases apart, which the getter cannot.
    settings.setLastAttemptedUser(QString());
    QVERIFY(!settings.contains(QStringLiteral("last_attempted_user")));
    QVERIFY(!storeText().contains(QStringLiteral("last_attempted_user")));
    QCOMPARE(settings.lastAttemptedUser(), QString());
}

void tst_TovraSettings::failedLoginAttemptsCountAndReset()
{
    TovraSettings settings;
    // The call returns the count after adding one, so a fresh store gives 1 and not 0.
    QCOMPARE(settings.incrementFailedLoginAttempts(), 1);
    QCOMPARE(settings.incrementFailedLoginAttempts(), 2);
    QCOMPARE(settings.incrementFailedLoginAttempts(), 3);
    QVERIFY(storeText().contains(QStringLiteral("failedLoginAttempts=3")));

    // The count survives a restart: a lockout cannot be dodged by restarting the program.
    QCOMPARE(TovraSettings().incrementFailedLoginAttempts(), 4);

    // Resetting stores a 0 and keeps the key, and the next failure counts as 1 again.
    settings.resetFailedLoginAttempts();
    QVERIFY(storeText().contains(QStringLiteral("failedLoginAttempts=0")));
    QCOMPARE(settings.incrementFailedLoginAttempts(), 1);
}

void tst_TovraSettings::ssoNetworkForcesAutoLogin()
{
    TovraSettings settings;
    // The choice is stored as off, yet autoLogin() must report true while a network id is set.
    // Once the id is emptied the stored false shows again, so setting the id must not overwrite
    // the choice.
    settings.setAutoLogin(false);
    settings.setSsoNetworkId(QStringLiteral("company-net"));
    QVERIFY(settings.hasSsoNetworkId());
    QVERIFY(settings.autoLogin());

    settings.setSsoNetworkId(QString());
    QVERIFY(!settings.hasSsoNetworkId());
    QVERIFY(!settings.autoLogin());
}

void tst_TovraSettings::initializeOnFreshInstall()
{
    FakeSources fake;
    TovraSettings settings;
    // The fake is hooked up after the settings object was built, so construction must get by
    // without sources.
    useSources(&fake);

    settings.initialize(&m_appContext);

    QCOMPARE(settings.changePwEnabled(), true);
    // cleanPath() evens out spelling differences such as a trailing slash, so the folder is
    // compared and not its notation.
    QCOMPARE(QDir::cleanPath(settings.downloadDirectory()), m_downloads);
    QCOMPARE(settings.rememberPassword(), false);
    QCOMPARE(settings.autoLogin(), false);
    QCOMPARE(settings.firstLogin(), true);
    // Without automatic sign-in nothing is loaded and any remembered password is deleted.
    QCOMPARE(fake.readCalls, 0);
    QCOMPARE(fake.keyCalls, 0);
    QCOMPARE(fake.removeCalls, 1);
    QCOMPARE(settings.password(), QString());
    QCOMPARE(settings.cachedDatabaseKey(), QString());

    // Everything initialize wrote is on disk.
    const QString text = storeText();
    // The file must contain rememberPassword=false literally: initialize() writes the value out
    // even though it equals the default.
    QVERIFY(text.contains(QStringLiteral("changepwenabled=true")));
    QVERIFY(text.contains(QStringLiteral("rememberPassword=false")));
    QVERIFY(text.contains(QStringLiteral("downloads=")));
}

void tst_TovraSettings::initializeWithAutoLoginLoadsRememberedValues()
{
    FakeSources fake;
    TovraSettings settings;
    // This has to precede initialize(), which decides by the stored choice whether to load the
    // password and key or to remove the password.
    settings.setAutoLogin(true);
    useSources(&fake);

    settings.initialize(&m_appContext);

    QCOMPARE(fake.readCalls, 1);
    QCOMPARE(fake.keyCalls, 1);
    QCOMPARE(fake.removeCalls, 0);
    QCOMPARE(settings.password(), fake.rememberedPassword);
    QCOMPARE(settings.cachedDatabaseKey(), fake.cachedKey);
    QCOMPARE(settings.autoLogin(), true);
    // The test did not set rememberPassword itself; initialize() derives it from automatic
    // sign-in.
    QCOMPARE(settings.rememberPassword(), true);
}

void tst_TovraSettings::initializeWithSsoNetworkRemembers()
{
    FakeSources fake;
    TovraSettings settings;
    settings.setSsoNetworkId(QStringLiteral("company-net"));
    // The stored choice is off, so a result of true shows that initialize() goes by the network id
    // as well. Going by the stored key alone would remove the password instead of reading it.
    settings.setAutoLogin(false);
    useSources(&fake);

    settings.initialize(&m_appContext);

    QCOMPARE(settings.rememberPassword(), true);
    QCOMPARE(fake.readCalls, 1);
    QCOMPARE(fake.removeCalls, 0);
}

void tst_TovraSettings::initializeUnderPolicyTurnsAutoLoginOff_data()
{
    QTest::addColumn<bool>("alwaysReauthenticate");
    QTest::addColumn<bool>("twoFactor");
    // The first two rows turn on one condition at a time, which shows that either of them is
    // enough.
    QTest::newRow("always re-authenticate") << true << false;
    QTest::newRow("two-factor") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_TovraSettings::initializeUnderPolicyTurnsAutoLoginOff()
{
    QFETCH(bool, alwaysReauthenticate);
    QFETCH(bool, twoFactor);
    FakeSources fake;
    fake.policyReauthenticate = alwaysReauthenticate;
    fake.twoFactor = twoFactor;
    TovraSettings settings;
    // Both choices start as true, so the false values checked below must come from initialize()
    // and not from defaults.
    settings.setAutoLogin(true);
    settings.setRememberPassword(true);
    useSources(&fake);

    settings.initialize(&m_appContext);

    QCOMPARE(settings.autoLogin(), false);
    QCOMPARE(settings.rememberPassword(), false);
    // Under the policy the password and the key are not even requested, which is stricter than
    // fetching and then discarding them.
    QCOMPARE(fake.readCalls, 0);
    QCOMPARE(fake.keyCalls, 0);
    QCOMPARE(settings.password(), QString());
    QCOMPARE(settings.cachedDatabaseKey(), QString());
    // Reading the key with value() looks at the stored choice itself, where autoLogin() could be
    // combining it with something else.
    QCOMPARE(TovraSettings().value(QStringLiteral("autologin")).toBool(), false);
}

void tst_TovraSettings::laterPolicyChangeTurnsAutoLoginOff()
{
    FakeSources fake;
    TovraSettings settings;
    settings.setAutoLogin(true);
    useSources(&fake);
    settings.initialize(&m_appContext);
    QVERIFY(settings.autoLogin());

    // A change that leaves the policy off keeps the choice.
    emit fake.signalAlwaysReauthenticateChanged();
    QVERIFY(settings.autoLogin());

    // The field changes before the signal is emitted because the handler receives no value and
    // asks the fake for it.
    fake.policyReauthenticate = true;
    emit fake.signalAlwaysReauthenticateChanged();
    QVERIFY(!settings.autoLogin());
    QVERIFY(storeText().contains(QStringLiteral("autologin=false")));

    // Switching the policy off again does not switch automatic sign-in back on.
    fake.policyReauthenticate = false;
    emit fake.signalAlwaysReauthenticateChanged();
    QVERIFY(!settings.autoLogin());
}

void tst_TovraSettings::policyWatchEndsWithTheSettings()
{
    FakeSources fake;
    {
        TovraSettings settings;
        settings.setAutoLogin(true);
        useSources(&fake);
        settings.initialize(&m_appContext);
    }
    // The choice is written again after the watching object is gone. A handler that was still
    // connected would turn it off on the signal, and the last check would see false.
    TovraSettings().setAutoLogin(true);
    fake.policyReauthenticate = true;
    emit fake.signalAlwaysReauthenticateChanged(); // must reach no destroyed object
    QVERIFY(TovraSettings().autoLogin());
}

void tst_TovraSettings::initializeKeepsExistingDownloadFolder()
{
    // The stored folder does not exist, and initialize() must still keep it: the default is filled
    // in when nothing is stored, not when a folder is missing.
    const QString gone = m_home.path() + QStringLiteral("/no-longer-there");
    QVERIFY(!QFileInfo::exists(gone));
    TovraSettings settings;
    settings.setDownloadDirectory(gone);

    settings.initialize(&m_appContext);

    QCOMPARE(settings.downloadDirectory(), gone);
}

void tst_TovraSettings::initializeWithoutAppContextLeavesPasswordFilesAlone()
{
    FakeSources fake;
    {
        TovraSettings settings;
        useSources(&fake);
        settings.initialize(nullptr);
        // With automatic sign-in off, initializeOnFreshInstall sees one removal. Here the count
        // stays 0, and the null context is the difference.
        QCOMPARE(fake.removeCalls, 0);
        QCOMPARE(settings.rememberPassword(), false);
    }
    TovraSettings settings;
    settings.setAutoLogin(true);
    useSources(&fake);
    // Now automatic sign-in is on, which would normally read the password. Without a context the
    // read is skipped, but rememberPassword is still set to true.
    settings.initialize(nullptr);
    QCOMPARE(fake.readCalls, 0);
    QCOMPARE(settings.password(), QString());
    QCOMPARE(settings.rememberPassword(), true);
}

void tst_TovraSettings::initializeWithoutSources()
{
    TovraSettings settings;
    settings.setAutoLogin(true);

    // init() has left the hook empty, so there is no policy to ask and no password to load. The
    // steps that need no sources must still run, as changePwEnabled() shows.
    settings.initialize(&m_appContext);

    QCOMPARE(settings.autoLogin(), true);
    QCOMPARE(settings.rememberPassword(), true);
    QCOMPARE(settings.password(), QString());
    QCOMPARE(settings.changePwEnabled(), true);
}

void tst_TovraSettings::secretsNeverReachTheStore()
{
    FakeSources fake;
    {
        TovraSettings settings;
        settings.setAutoLogin(true);
        useSources(&fake);
        settings.initialize(&m_appContext);
        // Proves that the secret is held in memory at this point; otherwise its absence from the
        // file would say nothing.
        QCOMPARE(settings.password(), fake.rememberedPassword);
        settings.setFirstLogin(false); // one more sync while the secrets are held
    }
    const QString text = storeText();
    // An unreadable file gives empty text, and the two checks below would then pass without having
    // looked at anything.
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains(fake.rememberedPassword));
    QVERIFY(!text.contains(fake.cachedKey));

    // This object was not initialized, so a secret found in it could have come only from the file.
    TovraSettings reopened;
    QCOMPARE(reopened.password(), QString());
    QCOMPARE(reopened.cachedDatabaseKey(), QString());
}

void tst_TovraSettings::clearPasswordForgetsIt()
{
    FakeSources fake;
    TovraSettings settings;
    settings.setAutoLogin(true);
    useSources(&fake);
    settings.initialize(&m_appContext);
    const QString copy = settings.password();

    settings.clearPassword();

    QCOMPARE(settings.password(), QString());
    QCOMPARE(copy, fake.rememberedPassword); // a copy handed out earlier is not disturbed
    // clearPassword() drops the password alone; the cached database key stays available.
    QCOMPARE(settings.cachedDatabaseKey(), fake.cachedKey);
}

// FakeSources and the test class both use Q_OBJECT inside a .cpp file, so the moc output has to be
// included at the end, where both are defined.
QTEST_GUILESS_MAIN(tst_TovraSettings)
#include "tst_TovraSettings.moc"
