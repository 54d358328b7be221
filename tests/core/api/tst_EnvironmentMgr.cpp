/*
 * Checks the server environment by feeding it from settings stores, bootstrap documents, direct
 * setters and the meta-object, then reading back the manager's getters and the process-wide state
 * behind it: base addresses, server keys and the default TLS configuration. That state outlives a
 * manager, so init sets a known default address before it builds a fresh one, and cleanup resets
 * the manager before destroying it. Test functions with a _data partner run once per row and start
 * from a new manager each time. Settings files live in a temporary directory that init replaces.
 */
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraCertificatePins.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreInternal.h"
#include "support/TestCertificate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The server environment: bootstrap store, bootstrap document, pins and the TLS default.
class tst_EnvironmentMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stripVersionPath_data();
    void stripVersionPath();
    void loadSettingsNormalisesStoredBaseUrl_data();
    void loadSettingsNormalisesStoredBaseUrl();
    void loadSettingsPrefersDefaultBaseUrl();
    void loadSettingsPinsUsableCertificatesAndHandsKeys();
    void loadSettingsOfEmptyStoreChangesNothing();
    void loadSettingsRefusesUnusablePins_data();
    void loadSettingsRefusesUnusablePins();
    void saveAfterLoadWritesEmptyLists();
    void userIdModeOfTheConfigurationSurvivesARestart_data();
    void userIdModeOfTheConfigurationSurvivesARestart();
    void moveSettings();
    void bootstrapAppliesConfiguration();
    void bootstrapCertificateForms_data();
    void bootstrapCertificateForms();
    void refusedBootstrapLeavesNothing_data();
    void refusedBootstrapLeavesNothing();
    void twoBootstrapsAccumulateTextsButPinTheLast();
    void emptyCertificateListRemovesPins();
    void pinningInstallsCaListAndResetRestoresIt();
    void pinCheck();
    void tolerableTlsErrors();
    void bootstrapDocumentFromPlainFile();
    void bootstrapFileFaults_data();
    void bootstrapFileFaults();
    void messageMaxima_data();
    void messageMaxima();
    void flagPropertiesSignalOnlyChanges();

private:
    // The returned store belongs to the fixture and stays valid until cleanup, so a test must not
    // delete it. Asking twice for one name gives two objects over the same file.
    QSettings *store(const QString &name);
    // Gives the certificate as one line of base64 with no PEM header, footer or line breaks, the
    // short form a bootstrap document may carry.
    static QString bareBody(const QSslCertificate &certificate);

    TestCertificate m_a;
    TestCertificate m_b;
    QByteArray m_regKey;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<EnvironmentMgr> m_env;
    QList<QSettings *> m_stores;
};

namespace {
// Ends in /117/src, the version path that the manager also puts on addresses it loads. A test that
// falls back to the default can therefore be told apart by the host alone.
const QString kDefaultBase = QStringLiteral("https://default.example.net/117/src");
}

void tst_EnvironmentMgr::initTestCase()
{
    m_a = makeTestCertificate(QStringLiteral("pin-a"));
    m_b = makeTestCertificate(QStringLiteral("pin-b"));
    m_regKey = makeTestPublicKeyPem("P-521");
    // A failed check here makes Qt Test skip the test functions, so none of them has to cope with
    // an invalid certificate or an empty key.
    QVERIFY(m_a.isValid() && m_b.isValid() && !m_regKey.isEmpty());
}

void tst_EnvironmentMgr::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The defaults are process-wide and a load can replace them, as
    // loadSettingsPrefersDefaultBaseUrl shows, so they are set again before every test and before
    // the manager exists.
    setDefaultBaseUrls(kDefaultBase, QString());
    m_env = std::make_unique<EnvironmentMgr>();
}

void tst_EnvironmentMgr::cleanup()
{
    // The arrow calls the manager's own reset, which takes back pins, CA list, server keys and
    // configured address. The dot on the next line destroys the object. Swapping them would
    // dereference a null pointer.
    m_env->reset();
    m_env.reset();
    // A QSettings object writes pending changes when it is destroyed. The directory is still there
    // at this point, because m_dir is replaced only by the next init.
    qDeleteAll(m_stores);
    m_stores.clear();
}

QSettings *tst_EnvironmentMgr::store(const QString &name)
{
    auto *settings
        = new QSettings(m_dir->filePath(name + QStringLiteral(".ini")), QSettings::IniFormat);
    m_stores.append(settings);
    return settings;
}

QString tst_EnvironmentMgr::bareBody(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.toDer().toBase64());
}

void tst_EnvironmentMgr::stripVersionPath_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stripped");
    // Whether a version path was found, reported apart from the text, since an unchanged address
    // alone would not say so.
    QTest::addColumn<bool>("matched");
    QTest::newRow("117") << "https://h.example/117/src"
                         << "https://h.example" << true;
    QTest::newRow("112") << "https://h.example/112/src"
                         << "https://h.example" << true;
    QTest::newRow("none") << "https://h.example"
                          << "https://h.example" << false;
    // The version must be exactly three digits: neither 1170 nor 17 is cut, not even in part.
    QTest::newRow("four digits") << "https://h.example/1170/src"
                                 << "https://h.example/1170/src" << false;
    QTest::newRow("two digits") << "https://h.example/17/src"
                                << "https://h.example/17/src" << false;
    // A version path counts only at the end of the address, so a further segment keeps the whole
    // text.
    QTest::newRow("not at end") << "https://h.example/117/src/x"
                                << "https://h.example/117/src/x" << false;
}

void tst_EnvironmentMgr::stripVersionPath()
{
    QFETCH(QString, address);
    QFETCH(QString, stripped);
    QFETCH(bool, matched);
    // Starts as the opposite of the expected answer, so a call that never writes the flag fails in
    // both cases.
    bool didMatch = !matched;
    QCOMPARE(EnvironmentMgr::stripVersionPath(address, &didMatch), stripped);
    QCOMPARE(didMatch, matched);
}

void tst_EnvironmentMgr::loadSettingsNormalisesStoredBaseUrl_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("storedAfter");
    // Version 112 is dropped from the store, while the address in use gets 117. The second row
    // reaches the same address from a store without a version.
    QTest::newRow("other version") << "https://onprem.example/112/src"
                                   << "https://onprem.example";
    QTest::newRow("no version") << "https://onprem.example"
                                << "https://onprem.example";
}

void tst_EnvironmentMgr::loadSettingsNormalisesStoredBaseUrl()
{
    QFETCH(QString, stored);
    QFETCH(QString, storedAfter);
    QSettings *bootstrap = store(QStringLiteral("bootstrap"));
    bootstrap->setValue(QStringLiteral("baseURL"), stored);
    QVERIFY(m_env->loadSettings(bootstrap));
    // Loading also writes: the store is changed in place to the address without its version, so a
    // store passed to loadSettings is not read-only input.
    QCOMPARE(bootstrap->value(QStringLiteral("baseURL")).toString(), storedAfter);
    QCOMPARE(configuredApiBaseUrl(), QStringLiteral("https://onprem.example/117/src"));
    QCOMPARE(endpointUrl(TovraEndpoint::DoLogin),
        QStringLiteral("https://onprem.example/117/src/doLogin.php"));
    // After a reset the endpoints fall back to the default address rather than to an empty one.
    m_env->reset();
    QCOMPARE(endpointUrl(TovraEndpoint::DoLogin), kDefaultBase + QStringLiteral("/doLogin.php"));
}

// With both keys stored, DefaultBaseURL wins and baseURL is neither applied nor rewritten.
void tst_EnvironmentMgr::loadSettingsPrefersDefaultBaseUrl()
{
    QSettings *bootstrap = store(QStringLiteral("bootstrap"));
    bootstrap->setValue(QStringLiteral("baseURL"), QStringLiteral("https://ignored.example"));
    bootstrap->setValue(
        QStringLiteral("DefaultBaseURL"), QStringLiteral("https://def.example/116/src"));
    QVERIFY(m_env->loadSettings(bootstrap));
    // One stored value feeds both defaults, API and directory. Version 116 is replaced by 117 in
    // each.
    QCOMPARE(defaultApiBaseUrl(), QStringLiteral("https://def.example/117/src"));
    QCOMPARE(defaultDirectoryBaseUrl(), QStringLiteral("https://def.example/117/src"));
    // A default is not a configured address, so this one stays empty although the load succeeded.
    QVERIFY(configuredApiBaseUrl().isEmpty());
    QCOMPARE(bootstrap->value(QStringLiteral("DefaultBaseURL")).toString(),
        QStringLiteral("https://def.example"));
    QCOMPARE(bootstrap->value(QStringLiteral("baseURL")).toString(),
        QStringLiteral("https://ignored.example"));
    // The load above replaced the process-wide defaults, so the usual one is put back before
    // cleanup runs.
    setDefaultBaseUrls(kDefaultBase, QString());
}

void tst_EnvironmentMgr::loadSettingsPinsUsableCertificatesAndHandsKeys()
{
    QSettings *bootstrap = store(QStringLiteral("bootstrap"));
    // One usable certificate is enough for the list to be accepted; the unreadable text and the
    // empty entry are passed over. A list with no usable entry is refused, as
    // loadSettingsRefusesUnusablePins checks.
    bootstrap->setValue(QStringLiteral("certs"),
        QStringList { QString::fromLatin1(m_a.certificate.toPem()), QStringLiteral("not a cert"),
            QString() });
    bootstrap->setValue(QStringLiteral("keys"), QStringList { QString::fromLatin1(m_regKey) });
    bootstrap->setValue(QStringLiteral("networkToken"), QStringLiteral("token-1"));
    // The spy has to exist before the load, as it counts only signals sent after it was made.
    QSignalSpy token(m_env.get(), &EnvironmentMgr::signalNetworkTokenChanged);
    QVERIFY(m_env->loadSettings(bootstrap));
    QCOMPARE(m_env->pinnedCertificates(),
        QList<QSslCertificate> { m_a.certificate }); // the bad one skipped
    // The stored PEM key reaches the core library's process-wide list, which is why the reset
    // below must empty that list too.
    QCOMPARE(tvc::serverKeys().size(), size_t(1));
    // A load announces the token, whereas bootstrapAppliesConfiguration expects a bootstrap
    // document to set it without a signal.
    QCOMPARE(token.count(), 1);
    QCOMPARE(m_env->networkToken(), QStringLiteral("token-1"));
    QVERIFY(!m_env->isOnPrem()); // loading does not make it configured
    m_env->reset();
    QVERIFY(tvc::serverKeys().empty());
    QVERIFY(m_env->pinnedCertificates().isEmpty());
    QVERIFY(m_env->networkToken().isEmpty());
}

void tst_EnvironmentMgr::loadSettingsOfEmptyStoreChangesNothing()
{
    QSettings *empty = store(QStringLiteral("empty"));
    // The file does hold a value, but none under a key the manager reads. That counts as nothing
    // to load, hence the false result.
    empty->setValue(QStringLiteral("unrelated"), 1);
    QVERIFY(!m_env->loadSettings(empty));
    QVERIFY(configuredApiBaseUrl().isEmpty());
}

void tst_EnvironmentMgr::loadSettingsRefusesUnusablePins_data()
{
    QTest::addColumn<QStringList>("certs");
    QTest::newRow("garbage") << QStringList { QStringLiteral("not a cert") };
    // The empty entries must not count as usable, and MIIB is well-formed base64 that still yields
    // no certificate.
    QTest::newRow("garbage and empty")
        << QStringList { QString(), QStringLiteral("MIIB"), QString() };
}

// Stored pins none of which is usable would leave the stored server to the system's CA check:
// the whole store is refused and nothing of it is applied or rewritten.
void tst_EnvironmentMgr::loadSettingsRefusesUnusablePins()
{
    QFETCH(QStringList, certs);
    QSettings *bootstrap = store(QStringLiteral("bootstrap"));
    // Address, key and token are all valid here, so the certificate list is the sole reason for
    // the refusal, and each of them can show whether something was applied before the check.
    bootstrap->setValue(
        QStringLiteral("baseURL"), QStringLiteral("https://onprem.example/112/src"));
    bootstrap->setValue(QStringLiteral("certs"), certs);
    bootstrap->setValue(QStringLiteral("keys"), QStringList { QString::fromLatin1(m_regKey) });
    bootstrap->setValue(QStringLiteral("networkToken"), QStringLiteral("token-1"));
    // The whole CA list is kept for comparison, because a partly applied load could change it even
    // while the manager reports no pins.
    const QList<QSslCertificate> caBefore
        = QSslConfiguration::defaultConfiguration().caCertificates();
    QSignalSpy token(m_env.get(), &EnvironmentMgr::signalNetworkTokenChanged);

    QVERIFY(!m_env->loadSettings(bootstrap));
    QVERIFY(m_env->pinnedCertificates().isEmpty());
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), caBefore);
    QVERIFY(configuredApiBaseUrl().isEmpty());
    // The address in use is still the default: an empty configured address makes apiBaseUrl fall
    // back to it.
    QCOMPARE(apiBaseUrl(), kDefaultBase);
    QCOMPARE(bootstrap->value(QStringLiteral("baseURL")).toString(),
        QStringLiteral("https://onprem.example/112/src")); // not rewritten
    QVERIFY(tvc::serverKeys().empty());
    QCOMPARE(token.count(), 0);
    QVERIFY(m_env->networkToken().isEmpty());
}

// Certificates taken over by a load are pinned but not written out again by a save, so the lists
// come out empty in the second store.
void tst_EnvironmentMgr::saveAfterLoadWritesEmptyLists()
{
    QSettings *from = store(QStringLiteral("from"));
    from->setValue(QStringLiteral("baseURL"), QStringLiteral("https://onprem.example"));
    from->setValue(
        QStringLiteral("certs"), QStringList { QString::fromLatin1(m_a.certificate.toPem()) });
    QVERIFY(m_env->loadSettings(from));
    QSettings *to = store(QStringLiteral("to"));
    m_env->saveSettings(to);
    // A save writes the address with /117/src, while a load strips the version in the store it
    // reads. Both forms load to the same address.
    QCOMPARE(to->value(QStringLiteral("baseURL")).toString(),
        QStringLiteral("https://onprem.example/117/src"));
    // A missing key also reads as an empty list, so these two checks accept an absent entry as
    // well as an empty one.
    QVERIFY(to->value(QStringLiteral("certs")).toStringList().isEmpty());
    QVERIFY(to->value(QStringLiteral("keys")).toStringList().isEmpty());
    QVERIFY(!to->contains(QStringLiteral("DefaultBaseURL")));
}

void tst_EnvironmentMgr::userIdModeOfTheConfigurationSurvivesARestart_data()
{
    // Held as a JSON value so that a row can be undefined, which stands for a document that does
    // not name the mode at all.
    QTest::addColumn<QJsonValue>("mode");
    QTest::addColumn<bool>("emailIds");
    QTest::newRow("addresses") << QJsonValue(1) << true;
    QTest::newRow("user names") << QJsonValue(0) << false;
    // Only 1 switches to addresses. An unknown number does not make the document fail; it leaves
    // the mode off, just as 0 does.
    QTest::newRow("unknown mode") << QJsonValue(2) << false;
    QTest::newRow("not named") << QJsonValue(QJsonValue::Undefined) << false;
}

void tst_EnvironmentMgr::userIdModeOfTheConfigurationSurvivesARestart()
{
    QFETCH(QJsonValue, mode);
    QFETCH(bool, emailIds);
    QJsonObject config { { QStringLiteral("serviceHost"), QStringLiteral("chat.corp.example") } };
    if (!mode.isUndefined())
        config.insert(QStringLiteral("usernameMode"), mode);
    QVERIFY(m_env->parseBootstrap(QJsonDocument(config)));
    QSettings *bootstrap = store(QStringLiteral("bootstrap"));
    // Saving has to come before the reset below, which forgets the mode and the address.
    m_env->saveSettings(bootstrap);

    // The next start: a fresh environment loads the store as the controller does.
    m_env->reset();
    // The new manager is constructed before the assignment destroys the old one, so the two
    // overlap briefly. The reset above has already cleared the shared state by then.
    m_env = std::make_unique<EnvironmentMgr>();
    QCOMPARE(m_env->emailAsUserIdMode(), false);
    QSignalSpy changed(m_env.get(), &EnvironmentMgr::signalEmailAsUserIdModeChanged);
    QVERIFY(m_env->loadSettings(bootstrap));
    QCOMPARE(m_env->emailAsUserIdMode(), emailIds);
    // The mode starts off, so loading an on value is one change and one signal, while loading an
    // off value changes nothing and stays silent.
    QCOMPARE(changed.count(), emailIds ? 1 : 0);
    QCOMPARE(configuredApiBaseUrl(), QStringLiteral("https://chat.corp.example/117/src"));

    // A reset device forgets it with the rest of its configuration.
    m_env->reset();
    QCOMPARE(m_env->emailAsUserIdMode(), false);
}

void tst_EnvironmentMgr::moveSettings()
{
    QSettings *core = store(QStringLiteral("core"));
    QSettings *bootstrap = store(QStringLiteral("bootstrap"));
    // The destination comes first and the source second. With none of the known keys in the
    // source, nothing is moved and the result is false.
    QVERIFY(!EnvironmentMgr::moveSettings(bootstrap, core));

    // A key with an empty value counts as found, so the result is true. It is removed from the
    // source but not written to the destination.
    core->setValue(QStringLiteral("networkToken"), QString());
    QVERIFY(EnvironmentMgr::moveSettings(bootstrap, core));
    QVERIFY(!core->contains(QStringLiteral("networkToken")));
    QVERIFY(!bootstrap->contains(QStringLiteral("networkToken")));

    core->setValue(QStringLiteral("baseURL"), QStringLiteral("https://m.example/112/src"));
    core->setValue(QStringLiteral("certs"), QStringList { QStringLiteral("c1") });
    core->setValue(QStringLiteral("other"), 7);
    QVERIFY(EnvironmentMgr::moveSettings(bootstrap, core));
    QCOMPARE(bootstrap->value(QStringLiteral("baseURL")).toString(),
        QStringLiteral("https://m.example"));
    QCOMPARE(bootstrap->value(QStringLiteral("certs")).toStringList(),
        QStringList { QStringLiteral("c1") });
    // Moved keys are gone from the source, and a key the manager does not know stays behind.
    QCOMPARE(core->allKeys(), QStringList { QStringLiteral("other") });
}

void tst_EnvironmentMgr::bootstrapAppliesConfiguration()
{
    QJsonObject config;
    config.insert(QStringLiteral("serviceHost"), QStringLiteral("chat.corp.example:8443"));
    config.insert(QStringLiteral("usernameMode"), 1);
    config.insert(QStringLiteral("requireVideoVerification"), true);
    config.insert(QStringLiteral("userManagedCredentials"), false);
    config.insert(QStringLiteral("regToken"), QStringLiteral("reg-secret"));
    QString bare = QString::fromLatin1(m_regKey);
    // Both PEM marker lines are taken off so that the manager has to put them back; the checks on
    // registrationKeyTexts and serverKeys below depend on that.
    bare.remove(QStringLiteral("-----BEGIN PUBLIC KEY-----"))
        .remove(QStringLiteral("-----END PUBLIC KEY-----"));
    config.insert(QStringLiteral("serviceRegKeys"), QJsonArray { bare.trimmed() });
    // Set to true beforehand because the document does not name this flag: accepting a document
    // turns it off, which would not show from a false start.
    m_env->setCanStart11Call(true);
    QSignalSpy configured(m_env.get(), &EnvironmentMgr::signalHasConfigurationChanged);
    QSignalSpy token(m_env.get(), &EnvironmentMgr::signalNetworkTokenChanged);

    QVERIFY(m_env->parseBootstrap(QJsonDocument(config)));
    QVERIFY(m_env->isOnPrem());
    // One document sets many values but announces the configuration once.
    QCOMPARE(configured.count(), 1);
    QCOMPARE(configuredApiBaseUrl(), QStringLiteral("https://chat.corp.example:8443/117/src"));
    QCOMPARE(m_env->emailAsUserIdMode(), true);
    QCOMPARE(m_env->canStart11Call(), false);
    QCOMPARE(m_env->requireVideoVerify(), true);
    QCOMPARE(m_env->requireEmailVerify(), false);
    // The document does not name this flag either, yet accepting it turns the flag off. After the
    // reset below it reads true again.
    QCOMPARE(m_env->requireTransitiveTrust(), false);
    // The single entry userManagedCredentials governs both changing and resetting a password.
    QCOMPARE(m_env->canChangePassword(), false);
    QCOMPARE(m_env->canResetPassword(), false);
    QCOMPARE(m_env->forceDeviceLockout().toInt(), 5);
    QCOMPARE(m_env->networkToken(), QStringLiteral("reg-secret"));
    QCOMPARE(token.count(), 0);
    QCOMPARE(m_env->registrationKeyTexts().size(), 1);
    QVERIFY(m_env->registrationKeyTexts().first().startsWith(
        QStringLiteral("-----BEGIN PUBLIC KEY-----\n")));
    QCOMPARE(tvc::serverKeys().size(), size_t(1)); // the wrapped key parsed in the core library

    // A negative lock-out count now falls back to the bootstrap default.
    m_env->setForceDeviceLockout(-1);
    // The default of 5 applies only once a bootstrap has been accepted, so this has to run before
    // the reset.
    QCOMPARE(m_env->forceDeviceLockout().toInt(), 5);

    m_env->reset();
    QVERIFY(!m_env->isOnPrem());
    QVERIFY(configuredApiBaseUrl().isEmpty());
    QCOMPARE(m_env->requireTransitiveTrust(), true);
    QCOMPARE(m_env->canChangePassword(), true);
}

void tst_EnvironmentMgr::bootstrapCertificateForms_data()
{
    // 0 leaves the PEM text as it is, 1 sends the base64 body alone, and 2 turns line feeds into
    // escapes.
    QTest::addColumn<int>("form");
    QTest::newRow("PEM") << 0;
    QTest::newRow("bare base64 body") << 1;
    QTest::newRow("PEM with escaped line feeds") << 2;
}

void tst_EnvironmentMgr::bootstrapCertificateForms()
{
    QFETCH(int, form);
    QString text = QString::fromLatin1(m_a.certificate.toPem());
    if (form == 1)
        text = bareBody(m_a.certificate);
    // Replaces each line feed with two characters, a backslash and an n, as happens when PEM text
    // is escaped twice on its way into JSON.
    if (form == 2)
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QJsonObject config { { QStringLiteral("serviceSSLKeys"), QJsonArray { text } } };
    QVERIFY(m_env->parseBootstrap(QJsonDocument(config)));
    QCOMPARE(m_env->pinnedCertificates(), QList<QSslCertificate> { m_a.certificate });
    // The text is kept exactly as received, in whichever form, although the pin made from it is
    // the same certificate in all three.
    QCOMPARE(m_env->certificateTexts(), QStringList { text });
}

void tst_EnvironmentMgr::refusedBootstrapLeavesNothing_data()
{
    QTest::addColumn<QJsonDocument>("doc");
    QTest::newRow("empty") << QJsonDocument(QJsonObject());
    QTest::newRow("array") << QJsonDocument(QJsonArray { 1 });
    // The presence of openIdConnect is enough for a refusal: its object is empty and the host is
    // valid.
    QTest::newRow("single sign-on") << QJsonDocument(
        QJsonObject { { QStringLiteral("serviceHost"), QStringLiteral("sso.example") },
            { QStringLiteral("openIdConnect"), QJsonObject() } });
    // The entry must be a bare host with an optional port. A path, a query or, in the next row, a
    // user part makes the whole document fail.
    QTest::newRow("bad host") << QJsonDocument(
        QJsonObject { { QStringLiteral("serviceHost"), QStringLiteral("evil.example/x?y=") } });
    QTest::newRow("host with user") << QJsonDocument(
        QJsonObject { { QStringLiteral("serviceHost"), QStringLiteral("me@evil.example") } });
    // The good host does not rescue the document. Accepting it without its pins would leave that
    // server to the ordinary CA check.
    QTest::newRow("no usable certificate") << QJsonDocument(
        QJsonObject { { QStringLiteral("serviceHost"), QStringLiteral("ok.example") },
            { QStringLiteral("serviceSSLKeys"), QJsonArray { QStringLiteral("garbage") } } });
    // A single string in place of a list is refused, not read as a list of one.
    QTest::newRow("certificates not a list") << QJsonDocument(
        QJsonObject { { QStringLiteral("serviceSSLKeys"), QStringLiteral("garbage") } });
}

void tst_EnvironmentMgr::refusedBootstrapLeavesNothing()
{
    QFETCH(QJsonDocument, doc);
    // A pin and a flag that differ from the reset state are set first, so that a refusal which
    // cleared or overwrote them would be noticed.
    m_env->setPinnedCertificates({ m_b.certificate });
    m_env->setCanStart11Call(true);
    QSignalSpy configured(m_env.get(), &EnvironmentMgr::signalHasConfigurationChanged);
    QVERIFY(!m_env->parseBootstrap(doc));
    QVERIFY(!m_env->isOnPrem());
    QCOMPARE(configured.count(), 0);
    QVERIFY(configuredApiBaseUrl().isEmpty());
    QCOMPARE(m_env->pinnedCertificates(), QList<QSslCertificate> { m_b.certificate });
    QCOMPARE(m_env->canStart11Call(), true);
    QCOMPARE(m_env->requireTransitiveTrust(), true);
    QVERIFY(m_env->certificateTexts().isEmpty());
}

// Texts and pins follow different rules. After {a} and then {b, a} the texts are a, b, without a
// second a, while the pins are exactly b, a in the order of the last document.
void tst_EnvironmentMgr::twoBootstrapsAccumulateTextsButPinTheLast()
{
    const QString a = QString::fromLatin1(m_a.certificate.toPem());
    const QString b = QString::fromLatin1(m_b.certificate.toPem());
    QVERIFY(m_env->parseBootstrap(
        QJsonDocument(QJsonObject { { QStringLiteral("serviceSSLKeys"), QJsonArray { a } },
            { QStringLiteral("usernameMode"), 2 } })));
    QCOMPARE(m_env->emailAsUserIdMode(), false);
    QVERIFY(m_env->parseBootstrap(
        QJsonDocument(QJsonObject { { QStringLiteral("serviceSSLKeys"), QJsonArray { b, a } } })));
    QCOMPARE(m_env->certificateTexts(), (QStringList { a, b }));
    QCOMPARE(
        m_env->pinnedCertificates(), (QList<QSslCertificate> { m_b.certificate, m_a.certificate }));
    // A shorter list takes pins away: a was pinned before this document and is not afterwards.
    QVERIFY(m_env->parseBootstrap(
        QJsonDocument(QJsonObject { { QStringLiteral("serviceSSLKeys"), QJsonArray { b } } })));
    QCOMPARE(m_env->pinnedCertificates(), QList<QSslCertificate> { m_b.certificate });
}

void tst_EnvironmentMgr::emptyCertificateListRemovesPins()
{
    m_env->setPinnedCertificates({ m_a.certificate });
    // An empty list is a valid instruction to drop the pins, unlike a list with entries of which
    // none is usable.
    QVERIFY(m_env->parseBootstrap(
        QJsonDocument(QJsonObject { { QStringLiteral("serviceSSLKeys"), QJsonArray() } })));
    QVERIFY(m_env->pinnedCertificates().isEmpty());
    // With the pins gone the check accepts any chain, shown here with a certificate that was never
    // pinned.
    QVERIFY(m_env->validateCertificateChain({ m_b.certificate }));
    QVERIFY(!QSslConfiguration::defaultConfiguration().caCertificates().contains(m_a.certificate));
}

void tst_EnvironmentMgr::pinningInstallsCaListAndResetRestoresIt()
{
    const QList<QSslCertificate> before
        = QSslConfiguration::defaultConfiguration().caCertificates();
    // The null certificate must not reach the pins or the CA list, where it would take the place
    // of a real entry.
    m_env->setPinnedCertificates({ m_a.certificate, QSslCertificate() });
    QCOMPARE(
        m_env->pinnedCertificates(), QList<QSslCertificate> { m_a.certificate }); // null skipped
    // Pinning replaces the default CA list and does not add to it, so the system's own authorities
    // are gone until a reset.
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(),
        QList<QSslCertificate> { m_a.certificate });
    m_env->reset();
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), before);
}

void tst_EnvironmentMgr::pinCheck()
{
    // Without pins there is nothing to compare against, so even an empty chain passes. Once
    // something is pinned, the same call fails.
    QVERIFY(m_env->validateCertificateChain({})); // no pins
    QVERIFY(m_env->validateCertificateChain({ m_b.certificate }));
    m_env->setPinnedCertificates({ m_a.certificate });
    QVERIFY(!m_env->validateCertificateChain({})); // pins and nothing shown
    QVERIFY(m_env->validateCertificateChain({ m_a.certificate }));
    QVERIFY(!m_env->validateCertificateChain({ m_b.certificate }));
    // A pinned certificate anywhere in the chain is enough. The first entry is not pinned here,
    // but the second one is.
    QVERIFY(m_env->validateCertificateChain({ m_b.certificate, m_a.certificate })); // pinned issuer
}

void tst_EnvironmentMgr::tolerableTlsErrors()
{
    const QList<QSslError> selfSigned { QSslError(
                                            QSslError::SelfSignedCertificate, m_a.certificate),
        QSslError(QSslError::HostNameMismatch, m_a.certificate) };
    // The function is static and takes its pins from shared state that the manager fills, so this
    // call has to run before anything is pinned.
    QVERIFY(
        TovraCertificatePins::tolerableErrors(selfSigned, m_a.certificate).isEmpty()); // no pins
    m_env->setPinnedCertificates({ m_a.certificate });
    // For a pinned leaf both errors may be ignored, and the list comes back complete and in order.
    QCOMPARE(TovraCertificatePins::tolerableErrors(selfSigned, m_a.certificate), selfSigned);
    // The leaf passed in decides, not the certificate named inside the errors, which is still the
    // pinned one.
    QVERIFY(TovraCertificatePins::tolerableErrors(selfSigned, m_b.certificate)
                .isEmpty()); // leaf not pinned
    QVERIFY(TovraCertificatePins::tolerableErrors(selfSigned, QSslCertificate()).isEmpty());
    // A pin does not excuse expiry: the leaf is the pinned one, yet nothing is tolerated.
    const QList<QSslError> expired { QSslError(QSslError::CertificateExpired, m_a.certificate) };
    QVERIFY(TovraCertificatePins::tolerableErrors(expired, m_a.certificate).isEmpty());
}

void tst_EnvironmentMgr::bootstrapDocumentFromPlainFile()
{
    const QByteArray plain = QByteArrayLiteral("{\"serviceHost\":\"h.example\"}");
    // A file that is already plain JSON is read as it stands, so a passphrase that does not fit
    // makes no difference.
    const QJsonDocument doc
        = EnvironmentMgr::bootstrapDocument(plain, QStringLiteral("wrong passphrase"));
    QCOMPARE(
        doc.object().value(QStringLiteral("serviceHost")).toString(), QStringLiteral("h.example"));
    QVERIFY(
        EnvironmentMgr::bootstrapDocument(QByteArrayLiteral("\x01\x02garbage"), QStringLiteral("p"))
            .isNull());
    // Well-formed JSON is not enough; anything but an object at the top gives a null document.
    QVERIFY(EnvironmentMgr::bootstrapDocument(QByteArrayLiteral("[1,2]"), QString()).isNull());
}

void tst_EnvironmentMgr::bootstrapFileFaults_data()
{
    using Fault = EnvironmentMgr::BootstrapFault;
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("fault");
    QTest::newRow("plain, with a server")
        << QByteArray("{\"serviceHost\":\"h.example\"}") << int(Fault::None);
    // Bytes that are no text: what a sealed file the passphrase does not open looks like.
    QTest::newRow("binary") << QByteArray("\x01\x02\xff\xfe sealed") << int(Fault::WrongPassphrase);
    // Readable text that is not JSON is reported as no configuration, whereas unreadable bytes are
    // put down to the passphrase.
    QTest::newRow("text, not JSON")
        << QByteArray("serviceHost = h.example\n") << int(Fault::NotConfiguration);
    QTest::newRow("JSON list") << QByteArray("[1,2]") << int(Fault::NotConfiguration);
    QTest::newRow("no server") << QByteArray("{\"regToken\":\"t\"}") << int(Fault::NoServer);
    // A host of one space counts as missing, the same as no entry at all.
    QTest::newRow("blank server") << QByteArray("{\"serviceHost\":\" \"}") << int(Fault::NoServer);
    QTest::newRow("single sign-on")
        << QByteArray("{\"serviceHost\":\"h.example\",\"openIdConnect\":{}}")
        << int(Fault::SingleSignOn);
}

void tst_EnvironmentMgr::bootstrapFileFaults()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, fault);
    // Starts at a fault, so the row that expects None passes only if the call really writes its
    // result.
    EnvironmentMgr::BootstrapFault seen = EnvironmentMgr::BootstrapFault::NotConfiguration;
    const QJsonDocument doc
        = EnvironmentMgr::bootstrapFileDocument(contents, QStringLiteral("passphrase"), &seen);
    QCOMPARE(int(seen), fault);
    // A document comes back exactly when there is no fault, so a caller may test either one.
    QCOMPARE(doc.isNull(), fault != int(EnvironmentMgr::BootstrapFault::None));
}

void tst_EnvironmentMgr::messageMaxima_data()
{
    QTest::addColumn<bool>("ttl");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    // How many change signals the write causes. It depends on the value the property had before,
    // not just on the one written.
    QTest::addColumn<int>("announced");
    QTest::newRow("ttl within six days") << true << QVariant(86400) << 86400 << 1;
    // The limit is six days, 6 * 86400 = 518400 seconds. Fourteen days are 1209600 and get cut to
    // that.
    QTest::newRow("ttl of fourteen days is cut") << true << QVariant(1209600) << 518400 << 1;
    // Zero means no limit and passes through uncut. It differs from the initial 518400, so it is
    // announced; a null value is treated the same way.
    QTest::newRow("ttl no limit") << true << QVariant(0) << 0 << 1;
    QTest::newRow("ttl null") << true << QVariant() << 0 << 1;
    QTest::newRow("bor within six days") << false << QVariant(60) << 60 << 1;
    QTest::newRow("bor beyond six days is cut") << false << QVariant(600000) << 518400 << 1;
    // This property starts at 0, so writing 0 is no change and sends nothing.
    QTest::newRow("bor unchanged") << false << QVariant(0) << 0 << 0;
}

void tst_EnvironmentMgr::messageMaxima()
{
    QFETCH(bool, ttl);
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QFETCH(int, announced);
    // The reset values, set without announcing them.
    QCOMPARE(m_env->maxMessageTTL().toInt(), 518400);
    QCOMPARE(m_env->maxMessageBOR().toInt(), 0);
    QSignalSpy ttlSpy(m_env.get(), &EnvironmentMgr::onAvailableEnvelopeTTLChanged);
    QSignalSpy borSpy(m_env.get(), &EnvironmentMgr::onAvailableEnvelopeBORChanged);
    QVERIFY(m_env->setProperty(ttl ? "maxMessageTTL" : "maxMessageBOR", value));
    QCOMPARE(m_env->property(ttl ? "maxMessageTTL" : "maxMessageBOR").toInt(), expected);
    QCOMPARE((ttl ? ttlSpy : borSpy).count(), announced);
    // The two limits are separate: writing one must not announce the other.
    QCOMPARE((ttl ? borSpy : ttlSpy).count(), 0);
    m_env->reset();
    QCOMPARE(m_env->maxMessageTTL().toInt(), 518400);
    QCOMPARE(m_env->maxMessageBOR().toInt(), 0);
    // The total is unchanged, so the reset put both values back without a signal, even where the
    // write had changed one.
    QCOMPARE(ttlSpy.count() + borSpy.count(), announced);
}

void tst_EnvironmentMgr::flagPropertiesSignalOnlyChanges()
{
    // Every writable true/false property of the table, through the meta-object as the screens
    // reach it: a change fires its own signal once and reads back, the same value fires nothing.
    const QMetaObject *meta = m_env->metaObject();
    int checked = 0;
    // Starting at the offset leaves out properties inherited from QObject, so the count below
    // covers the manager's own.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.type() != QVariant::Bool || !property.isWritable())
            continue;
        const QString name = QString::fromLatin1(property.name());
        // The friend finder always reads on for the screens; only its stored value changes.
        if (name == QLatin1String("friendFinder"))
            continue;
        const bool before = property.read(m_env.get()).toBool();
        std::unique_ptr<QSignalSpy> spy;
        // A property without a notify signal is still tested for reading back, but the two signal
        // counts are skipped.
        if (property.hasNotifySignal())
            spy = std::make_unique<QSignalSpy>(m_env.get(), property.notifySignal());
        QVERIFY2(property.write(m_env.get(), !before), qPrintable(name));
        QVERIFY2(property.read(m_env.get()).toBool() == !before, qPrintable(name));
        if (spy) {
            QVERIFY2(spy->count() == 1, qPrintable(name));
            // Writes the value it already has. The call must still succeed, and the count must
            // stay at one.
            QVERIFY(property.write(m_env.get(), !before));
            QVERIFY2(spy->count() == 1, qPrintable(name));
        }
        ++checked;
    }
    // Guards against a loop that skips everything and passes without testing: at least 25 flags
    // must have gone through it.
    QVERIFY(checked >= 25);
}

QTEST_GUILESS_MAIN(tst_EnvironmentMgr)
#include "tst_EnvironmentMgr.moc"
