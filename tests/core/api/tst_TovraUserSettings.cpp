/*
 * Exercises EnvironmentMgr with QtTest: its properties, the user-settings document it applies and
 * the copy it writes back into the account. A test hands a QJsonObject to applyUserSettings or
 * text to parseUserSettingsJson, then looks at getters, change signals, the stamp taken from
 * "permmod" and the re-serialised document. A new manager is built before each test row, so a row
 * starts from the initial values. Tests that look at stored data call storeAccount first, which
 * opens a database and makes the shared model host return that account; cleanup detaches the host
 * before the account is destroyed.
 */
#include "core/api/EnvironmentMgr.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraAccount.h"
#include "support/TovraTestHosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <limits>
#include <memory>

// The server's user-settings document and the policy properties it drives.
class tst_TovraUserSettings : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these four by name. The first two run once around the whole run, while init and
    // cleanup run around each test function and, for a table-driven one, around each of its rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void propertyCount();
    // A slot ending in _data fills the table for the slot of the same name without the suffix.
    // QtTest pairs the two by name, so they have to be renamed together or QFETCH finds no
    // columns.
    void properties_data();
    void properties();
    void documentAppliesEveryKey();
    void keysApplyInTableOrder_data();
    void keysApplyInTableOrder();
    void onlyJsonBooleansCount_data();
    void onlyJsonBooleansCount();
    void stampOrdering_data();
    void stampOrdering();
    void emptyOrUnparsableDocument_data();
    void emptyOrUnparsableDocument();
    void uploadSize_data();
    void uploadSize();
    void uploadSizeSurvivesStoredCopy();
    void messageLimits_data();
    void messageLimits();
    void forceDeviceLockout();
    void twoFactorFlags();
    void directorySearchOptOut();
    void friendFinderReadsTrueButIsKept();
    void serializedDocument();
    void persistedAndReapplied();
    void persistWithoutAccountStillApplies();
    void twoFactorPersists();
    void appliedOnManagerThread();
    void durationTexts_data();
    void durationTexts();
    void fileTypeBlacklist_data();
    void fileTypeBlacklist();

private:
    // Returns the manager's verdict, false when the document is refused, for example because its
    // stamp is older than the current one. With persist left at false the test needs neither an
    // account nor a database.
    bool apply(const QJsonObject &doc, bool persist = false)
    {
        return m_env->applyUserSettings(doc, persist);
    }
    qint32 storeAccount();

    ModelTest::Fixture m_fixture;
    std::unique_ptr<EnvironmentMgr> m_env;
    // Set by storeAccount and null in tests that store nothing, which is how cleanup knows whether
    // there is a database to close. The model host gets a raw pointer to it, so ownership stays
    // here.
    std::unique_ptr<TovraCore::TovraAccount> m_account;
};

void tst_TovraUserSettings::initTestCase()
{
    // When this check fails QtTest runs none of the test functions, so the tests can rely on the
    // fixture being set up.
    QVERIFY(m_fixture.setUp());
}

void tst_TovraUserSettings::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_TovraUserSettings::init()
{
    m_env = std::make_unique<EnvironmentMgr>();
}

void tst_TovraUserSettings::cleanup()
{
    // Detached before anything else is torn down: the callback may hold a raw pointer to
    // m_account, or a reference to a local of a test that has already returned, as in
    // persistedAndReapplied.
    TovraTestHosts::shared().model.on_account = nullptr;
    // Two different resets: the first calls the manager's own reset() and puts its settings back,
    // the second is the unique_ptr's and destroys the manager.
    m_env->reset();
    m_env.reset();
    // The account goes before the database it was saved in is closed.
    if (m_account) {
        m_account.reset();
        m_fixture.closeDatabase();
    }
}

// A stored account row that the model host hands out as the signed-in account.
// Opens a new database only for the tests that store: opening one is slow.
qint32 tst_TovraUserSettings::storeAccount()
{
    // Callers check that the result is above 0, so -1 makes them stop at once when no database
    // could be opened.
    if (!m_fixture.openDatabase())
        return -1;
    m_account = std::make_unique<TovraCore::TovraAccount>(QByteArray("alice"), QByteArray("app"),
        QByteArray("rk"), QByteArray("root"), QByteArray("epk"), 0, QByteArray("usk"), QByteArray(),
        -1);
    // Saving comes before the id is returned, since callers use that id to load the row again and
    // compare what the database really holds.
    m_account->save();
    TovraCore::TovraAccount *account = m_account.get();
    // The lambda captures the plain pointer, not the unique_ptr, so the host sees changes made to
    // this very object and a test can inspect m_account after the manager has written to it.
    TovraTestHosts::shared().model.on_account = [account] { return account; };
    return m_account->id;
}

void tst_TovraUserSettings::propertyCount()
{
    const QMetaObject *meta = m_env->metaObject();
    // Subtracting propertyOffset() leaves out inherited properties such as QObject's objectName.
    // The table in properties_data has 41 rows, one for each property, so a new property needs
    // both a new row and a higher number here.
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 41);
}

void tst_TovraUserSettings::properties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("resetValue");
    QTest::addColumn<QVariant>("written"); // invalid: read-only
    QTest::addColumn<QVariant>("readBack");
    QTest::addColumn<int>("announced"); // -1: no change signal
    QTest::addColumn<bool>("keptByReset");

    // A default-constructed QVariant is invalid, and properties() takes an invalid "written" value
    // to mean that the property must have no setter.
    const QVariant ro;
    // Seconds, from 21600 (6 hours) up to 518400 (6 days). The last entry is also what
    // maxMessageTTL reads after a reset.
    const QVariantList ttl { 21600, 43200, 86400, 172800, 259200, 345600, 432000, 518400 };
    // 31 values in seconds, from 0 up to the same 6 days. serializedDocument expects the same
    // number of entries under "destructOnRead".
    const QVariantList bor { 0, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 60, 120, 180, 300, 600, 1200, 1800,
        3600, 7200, 10800, 14400, 18000, 21600, 43200, 86400, 172800, 259200, 345600, 432000,
        518400 };
    const QString rules = QStringLiteral("^[a-zA-Z0-9]*$");
    const QString blackList
        = QStringLiteral("EXE,SH,CMD,COMMAND,JS,PY,PYC,PYO,PYD,PKG,RB,BAT,MSI,NONE");

    // clang-format off
    QTest::newRow("isOnPrem") << "isOnPrem" << QVariant(false) << ro << ro << 0 << false;
    // How a row plays out: the property reads false at first, writing true is announced once,
    // writing true again is silent, and after a reset it reads false again because the last column
    // is false.
    QTest::newRow("canStart11Call") << "canStart11Call" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("canStartGroupCall") << "canStartGroupCall" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("canStartRoomCall") << "canStartRoomCall" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("canAddtoCall") << "canAddtoCall" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("canStartScreenShare") << "canStartScreenShare" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("canVideoCall") << "canVideoCall" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("groupConvoSupported") << "groupConvoSupported" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    QTest::newRow("deleteRecallMsgSupported") << "deleteRecallMsgSupported" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    QTest::newRow("blockedUserSupported") << "blockedUserSupported" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    // The stored value is false after a reset; the property reads true regardless.
    QTest::newRow("friendFinder") << "friendFinder" << QVariant(true) << QVariant(true) << QVariant(true) << 1 << false;
    // The reset value is a null QVariant, meaning no lockout value is set, which differs from a
    // stored 0. The last column is true: a value once set outlives a reset.
    QTest::newRow("forceDeviceLockout") << "forceDeviceLockout" << QVariant() << QVariant(3) << QVariant(3) << 1 << true;
    // The size is written as sent but read back scaled: 10000000 x 1.024 x 1.024 = 10485760. The
    // reset value goes the same way, as the manager then holds 10485760 as sent, which reads as
    // 10995116.
    QTest::newRow("maxUploadSize") << "maxUploadSize" << QVariant(10995116) << QVariant(10000000) << QVariant(10485760) << 1 << false;
    QTest::newRow("maxAutoDownloadSize") << "maxAutoDownloadSize" << QVariant() << QVariant(5000) << QVariant(5000) << 1 << false;
    QTest::newRow("availableEnvelopeTTL") << "availableEnvelopeTTL" << QVariant(ttl) << ro << ro << 0 << false;
    QTest::newRow("availableEnvelopeBOR") << "availableEnvelopeBOR" << QVariant(bor) << ro << ro << 0 << false;
    QTest::newRow("maxMessageTTL") << "maxMessageTTL" << QVariant(518400) << QVariant(86400) << QVariant(86400) << 1 << false;
    QTest::newRow("maxMessageBOR") << "maxMessageBOR" << QVariant(0) << QVariant(60) << QVariant(60) << 1 << false;
    // Neither writable nor announced, so the row checks the constant value and the absence of a
    // setter and a signal.
    QTest::newRow("maxMessageSize") << "maxMessageSize" << QVariant(10000) << ro << ro << -1 << false;
    QTest::newRow("maxConvoMembers") << "maxConvoMembers" << QVariant(50) << ro << ro << -1 << false;
    QTest::newRow("isComplianceConfigValid") << "isComplianceConfigValid" << QVariant(false) << ro << ro << 0 << false;
    // Writable but without a change signal, hence -1. properties() then creates no spy and checks
    // just the value.
    QTest::newRow("requireEmailVerify") << "requireEmailVerify" << QVariant(true) << QVariant(false) << QVariant(false) << -1 << false;
    QTest::newRow("requirePhoneVerify") << "requirePhoneVerify" << QVariant(true) << QVariant(false) << QVariant(false) << -1 << false;
    QTest::newRow("requireVideoVerify") << "requireVideoVerify" << QVariant(true) << QVariant(false) << QVariant(false) << -1 << false;
    // Enum values are stored in the table as int, and properties() converts what it reads to int
    // as well before comparing.
    QTest::newRow("verificationMode") << "verificationMode" << QVariant(int(EnvironmentMgr::VerificationRequired)) << QVariant(int(EnvironmentMgr::VerificationNone)) << QVariant(int(EnvironmentMgr::VerificationNone)) << 1 << true;
    QTest::newRow("canChangePassword") << "canChangePassword" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    QTest::newRow("canResetPassword") << "canResetPassword" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    QTest::newRow("canCreateRoom") << "canCreateRoom" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    QTest::newRow("roomsEnabled") << "roomsEnabled" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("canAddContact") << "canAddContact" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("alwaysReauthenticate") << "alwaysReauthenticate" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("requireTransitiveTrust") << "requireTransitiveTrust" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    QTest::newRow("userNameRules") << "userNameRules" << QVariant(rules) << QVariant("^[a-z]*$") << QVariant("^[a-z]*$") << 1 << false;
    QTest::newRow("onlyShowInNetwork") << "onlyShowInNetwork" << QVariant(true) << QVariant(false) << QVariant(false) << 1 << false;
    QTest::newRow("canLeaveNetwork") << "canLeaveNetwork" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("emailAsUserIdMode") << "emailAsUserIdMode" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("networkToken") << "networkToken" << QVariant(QString()) << QVariant("tok") << QVariant("tok") << 1 << false;
    QTest::newRow("useDirectorySearch") << "useDirectorySearch" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << false;
    QTest::newRow("legacyDownload") << "legacyDownload" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << true;
    QTest::newRow("enableCleanAttachments") << "enableCleanAttachments" << QVariant(false) << QVariant(true) << QVariant(true) << 1 << true;
    QTest::newRow("filesBlackList") << "filesBlackList" << QVariant(blackList) << QVariant("EXE") << QVariant("EXE") << 1 << true;
    // clang-format on
}

void tst_TovraUserSettings::properties()
{
    QFETCH(QString, name);
    QFETCH(QVariant, resetValue);
    QFETCH(QVariant, written);
    QFETCH(QVariant, readBack);
    QFETCH(int, announced);
    QFETCH(bool, keptByReset);

    const QMetaObject *meta = m_env->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    // indexOfProperty() returns -1 for an unknown name, and an inherited property has an index
    // below the offset, so this one check catches a misspelt row as well as a property of a base
    // class.
    QVERIFY(index >= meta->propertyOffset());
    const QMetaProperty property = meta->property(index);
    const auto read = [&] {
        const QVariant value = property.read(m_env.get());
        // An enum property comes back as a QVariant of the enum's own type, which would not
        // compare equal to the plain int in the table.
        return property.isEnumType() ? QVariant(value.toInt()) : value;
    };
    QCOMPARE(read(), resetValue);
    // A 0 in "announced" still requires that a signal exists; only -1 says there is none. The
    // count itself matters just for writable rows, since read-only ones return a few lines further
    // down.
    QCOMPARE(property.hasNotifySignal(), announced >= 0);
    QCOMPARE(property.isWritable(), written.isValid());
    if (!written.isValid())
        return;

    // Held by pointer because the spy can be built only if there is a signal to watch. A null spy
    // also marks the case where the announcement checks are skipped.
    std::unique_ptr<QSignalSpy> spy;
    if (property.hasNotifySignal())
        spy = std::make_unique<QSignalSpy>(m_env.get(), property.notifySignal());
    QVERIFY(property.write(m_env.get(), written));
    QCOMPARE(read(), readBack);
    if (spy) {
        QCOMPARE(spy->count(), announced);
        QVERIFY(property.write(m_env.get(), written)); // the same value again announces nothing
        QCOMPARE(spy->count(), announced);
    }
    // Checks the last column: either the written value survives the manager's reset or the initial
    // one is back.
    m_env->reset();
    QCOMPARE(read(), keptByReset ? readBack : resetValue);
}

void tst_TovraUserSettings::documentAppliesEveryKey()
{
    // The values are picked to differ from the initial state, as an unchanged value would not be
    // announced: maxTTL goes from 518400 to 86400, maxBOR from 0 to 600, requireTransitiveTrust
    // from true to false. friendFinder counts as a change too, because its stored value starts as
    // false although the property reads true.
    const QJsonObject doc {
        { "permmod", 7 },
        { "CALLING",
            QJsonObject { { "canStart11Call", true }, { "canStartGroupCall", true },
                { "canStartRoomCall", true }, { "canAddtoCall", true },
                { "canStartScreenShare", true }, { "canVideoCall", true } } },
        { "forceDeviceLockout", 8 },
        { "maxTTL", 86400 },
        { "maxBOR", 600 },
        { "canChangePassword", false },
        { "alwaysReauthenticate", true },
        { "canAddContact", true },
        { "canCreateRoom", false },
        { "roomsEnabled", true },
        { "friendFinder", true },
        { "maxAutoDownloadSize", 2000000 },
        { "maxUploadSize", 1001 },
        { "canResetPassword", false },
        { "requireTransitiveTrust", false },
        { "userNameRules", "^[a-z]+$" },
        { "onlyShowInNetwork", false },
        { "verificationMode", 1 },
        { "enabled2FA", true },
        { "active2FA", true },
        { "useDirectorySearch", true },
        { "legacyDownload", true },
    };
    // Signals expected exactly once for the document above. The limits maxTTL and maxBOR are
    // announced through the onAvailableEnvelope signals. The two 2FA keys have no entry here, so
    // their values are checked through getters further down.
    const QList<void (EnvironmentMgr::*)()> announced {
        &EnvironmentMgr::signalCanStart11CallChanged,
        &EnvironmentMgr::signalCanStartGroupCallChanged,
        &EnvironmentMgr::signalCanStartRoomCallChanged, &EnvironmentMgr::signalCanAddToCallChanged,
        &EnvironmentMgr::signalCanStartScreenShareChanged,
        &EnvironmentMgr::signalCanVideoCallChanged, &EnvironmentMgr::signalForceDeviceLockout,
        &EnvironmentMgr::onAvailableEnvelopeTTLChanged,
        &EnvironmentMgr::onAvailableEnvelopeBORChanged, &EnvironmentMgr::onCanChangePasswordChanged,
        &EnvironmentMgr::signalAlwaysReauthenticateChanged, &EnvironmentMgr::onCanAddContactChanged,
        &EnvironmentMgr::signalCanCreateRoomChanged, &EnvironmentMgr::onRoomsEnabledChanged,
        &EnvironmentMgr::signalFriendFinderChanged,
        &EnvironmentMgr::signalMaxAutoDownloadSizeChanged,
        &EnvironmentMgr::signalMaxUploadSizeChanged, &EnvironmentMgr::signalCanResetPasswordChanged,
        &EnvironmentMgr::onRequireTransitiveTrustChanged,
        &EnvironmentMgr::signalUserNameRulesChanged,
        &EnvironmentMgr::signalOnlyShowInNetworkChanged, &EnvironmentMgr::verificationModeChanged,
        &EnvironmentMgr::onUseDirectorySearchChanged, &EnvironmentMgr::onLegacyDownloadChanged
    };
    // QSignalSpy cannot be copied, so the vector holds pointers. The spies must exist before the
    // document is applied, or its signals would be missed.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (auto signal : announced)
        spies.push_back(std::make_unique<QSignalSpy>(m_env.get(), signal));

    QVERIFY(apply(doc));
    // The index is printed on failure; it is the position in the "announced" list, counted from 0.
    for (size_t i = 0; i < spies.size(); ++i)
        QVERIFY2(spies[i]->count() == 1, qPrintable(QString::number(i)));

    QCOMPARE(m_env->userSettingsStamp(), 7u);
    QVERIFY(m_env->canStart11Call() && m_env->canStartGroupCall() && m_env->canStartRoomCall()
        && m_env->canAddtoCall() && m_env->canStartScreenShare() && m_env->canVideoCall());
    QCOMPARE(m_env->forceDeviceLockout().toInt(), 8);
    QCOMPARE(m_env->maxMessageTTL().toInt(), 86400);
    QCOMPARE(m_env->maxMessageBOR().toInt(), 600);
    QVERIFY(!m_env->canChangePassword());
    QVERIFY(m_env->alwaysReauthenticate());
    QVERIFY(m_env->canAddContact());
    QVERIFY(!m_env->canCreateRoom());
    QVERIFY(m_env->roomsEnabled());
    QCOMPARE(m_env->maxAutoDownloadSize().toInt(), 2000000);
    // 1001 is above 1000, so it is scaled once: 1001 x 1.024 = 1025.024, and the fraction is
    // dropped.
    QCOMPARE(m_env->maxUploadSize().toInt(), 1025);
    QVERIFY(!m_env->canResetPassword());
    QVERIFY(!m_env->requireTransitiveTrust());
    QCOMPARE(m_env->userNameRules(), QStringLiteral("^[a-z]+$"));
    QVERIFY(!m_env->onlyShowInNetwork());
    // The document sent the number 1, which maps to VerificationOptional. The initial mode is
    // VerificationRequired, so this is a real change.
    QCOMPARE(m_env->verificationMode(), EnvironmentMgr::VerificationOptional);
    QVERIFY(m_env->is2FAEnabled());
    QVERIFY(m_env->is2FAActive());
    QVERIFY(m_env->useDirectorySearch());
    QVERIFY(m_env->legacyDownload());

    // The same document again changes nothing, so announces nothing.
    QVERIFY(apply(doc));
    // The stamp is 7 both times. An equal stamp is accepted, so apply() returns true, yet the
    // spies stay at one because no value differs.
    for (size_t i = 0; i < spies.size(); ++i)
        QVERIFY2(spies[i]->count() == 1, qPrintable(QString::number(i)));

    // A partial document leaves the keys it does not name, the call permissions included.
    QVERIFY(apply({ { "permmod", 8 }, { "CALLING", QJsonObject { { "canVideoCall", false } } } }));
    QVERIFY(!m_env->canVideoCall());
    QVERIFY(m_env->canStart11Call());
    QVERIFY(m_env->roomsEnabled());
    QCOMPARE(m_env->maxUploadSize().toInt(), 1025);
}

void tst_TovraUserSettings::keysApplyInTableOrder_data()
{
    QTest::addColumn<bool>("roomsBefore");
    QTest::addColumn<bool>("canCreateRoomAfter");
    // "canCreateRoom" comes before "roomsEnabled": turning rooms off takes it back, while
    // rooms that were already off leave it as the document set it.
    QTest::newRow("rooms already off") << false << true;
    QTest::newRow("rooms turned off") << true << false;
}

void tst_TovraUserSettings::keysApplyInTableOrder()
{
    QFETCH(bool, roomsBefore);
    QFETCH(bool, canCreateRoomAfter);
    // Brings the manager to a known state, with room creation off and rooms as the row asks. The
    // order of keys in the braces has no effect, since QJsonObject keeps its keys sorted.
    QVERIFY(
        apply({ { "permmod", 1 }, { "roomsEnabled", roomsBefore }, { "canCreateRoom", false } }));
    QCOMPARE(m_env->roomsEnabled(), roomsBefore);
    // Both rows send this same document. With rooms on before, canCreateRoom is first set to true
    // and then taken back when roomsEnabled goes from true to false. With rooms already off,
    // roomsEnabled is no change and canCreateRoom stays true.
    QVERIFY(apply({ { "permmod", 2 }, { "canCreateRoom", true }, { "roomsEnabled", false } }));
    QVERIFY(!m_env->roomsEnabled());
    QCOMPARE(m_env->canCreateRoom(), canCreateRoomAfter);
}

void tst_TovraUserSettings::onlyJsonBooleansCount_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("expected");
    // Only a JSON true gives true. A number, a string, null or an object is not ignored but read
    // as false, so a wrongly typed key switches the setting off.
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("number 1") << QJsonValue(1) << false;
    QTest::newRow("string true") << QJsonValue("true") << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("object") << QJsonValue(QJsonObject { { "a", true } }) << false;
}

void tst_TovraUserSettings::onlyJsonBooleansCount()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, expected);
    // Start from the opposite, so that every row must change the value to pass.
    m_env->setLegacyDownload(!expected);
    m_env->setCanChangePassword(!expected);
    m_env->setCanVideoCall(!expected);
    m_env->setCanLeaveNetwork(!expected);
    // One document covers three top-level keys and one nested under "CALLING", to show that the
    // nested permissions follow the same rule. It carries no "permmod" and is still accepted, as
    // no stamp has been set on this manager.
    QVERIFY(apply({ { "legacyDownload", value }, { "canChangePassword", value },
        { "canLeaveNetwork", value }, { "CALLING", QJsonObject { { "canVideoCall", value } } } }));
    QCOMPARE(m_env->legacyDownload(), expected);
    QCOMPARE(m_env->canChangePassword(), expected);
    QCOMPARE(m_env->canLeaveNetwork(), expected);
    QCOMPARE(m_env->canVideoCall(), expected);
}

void tst_TovraUserSettings::stampOrdering_data()
{
    QTest::addColumn<QJsonValue>("first");
    QTest::addColumn<QJsonValue>("second");
    QTest::addColumn<int>("between"); // 0 nothing, 1 reset, 2 stamp cleared (logout)
    QTest::addColumn<bool>("applied");
    QTest::newRow("newer") << QJsonValue(5) << QJsonValue(6) << 0 << true;
    // An equal stamp passes, so the test for refusal is "smaller than", not "smaller or equal".
    // Applying a document again with the same stamp depends on this.
    QTest::newRow("equal") << QJsonValue(5) << QJsonValue(5) << 0 << true;
    QTest::newRow("older") << QJsonValue(5) << QJsonValue(4) << 0 << false;
    QTest::newRow("missing after a stamp") << QJsonValue(5) << QJsonValue() << 0 << false;
    // The manager's reset also forgets the stamp: 4 would be refused after 5, as in the row
    // "older", but is accepted here.
    QTest::newRow("older after reset") << QJsonValue(5) << QJsonValue(4) << 1 << true;
    QTest::newRow("older after logout") << QJsonValue(5) << QJsonValue(1) << 2 << true;
    // Compared unsigned: -1 is the largest stamp, so it lets nothing older through.
    QTest::newRow("negative is large") << QJsonValue(-1) << QJsonValue(5) << 0 << false;
    // The text "9" is not converted, so the first document leaves the stamp at 0 and the later 1
    // counts as newer. Read as 9, it would have blocked the second document.
    QTest::newRow("not a number reads 0") << QJsonValue("9") << QJsonValue(1) << 0 << true;
}

void tst_TovraUserSettings::stampOrdering()
{
    QFETCH(QJsonValue, first);
    QFETCH(QJsonValue, second);
    QFETCH(int, between);
    QFETCH(bool, applied);
    QVERIFY(apply({ { "permmod", first }, { "userNameRules", "first" } }));
    if (between == 1)
        m_env->reset();
    else if (between == 2)
        m_env->setUserSettingsStamp(0);
    // Created after the step in between, because the manager's reset changes userNameRules too and
    // that announcement must not be counted.
    QSignalSpy rules(m_env.get(), &EnvironmentMgr::signalUserNameRulesChanged);
    QJsonObject doc { { "userNameRules", "second" } };
    if (!second.isUndefined())
        doc.insert("permmod", second);
    QCOMPARE(apply(doc), applied);
    // A refused document must leave no trace: the rules stay "first" and no signal is sent.
    QCOMPARE(m_env->userNameRules(), applied ? QStringLiteral("second") : QStringLiteral("first"));
    QCOMPARE(rules.count(), applied ? 1 : 0);
    // The stamp follows the accepted document even when that lowers it. In "older after logout" it
    // was 5, was cleared to 0 and ends up as 1.
    if (applied)
        QCOMPARE(qint64(m_env->userSettingsStamp()), second.isDouble() ? second.toInt() : 0);
}

void tst_TovraUserSettings::emptyOrUnparsableDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // This parses without error but names no key. It is refused like broken text, so it cannot
    // replace the stored copy.
    QTest::newRow("empty object") << QStringLiteral("{}");
    // The element inside would be a usable document, but the top level has to be an object.
    QTest::newRow("array") << QStringLiteral("[{\"userNameRules\":\"x\"}]");
    QTest::newRow("broken") << QStringLiteral("{\"userNameRules\":");
    QTest::newRow("not json") << QStringLiteral("userNameRules=x");
}

void tst_TovraUserSettings::emptyOrUnparsableDocument()
{
    QFETCH(QString, text);
    QVERIFY(storeAccount() > 0);
    // Puts a real document and stamp 3 in place first, so that the checks below can tell "left
    // alone" from "was empty anyway".
    QVERIFY(apply({ { "permmod", 3 } }, true));
    const QByteArray stored = m_account->envJson;
    QVERIFY(!stored.isEmpty());
    QSignalSpy rules(m_env.get(), &EnvironmentMgr::signalUserNameRulesChanged);
    // persist is true on purpose: a refused text must not reach the account either, which the
    // comparison of envJson below confirms.
    QVERIFY(!m_env->parseUserSettingsJson(text, true));
    QCOMPARE(rules.count(), 0);
    QCOMPARE(m_env->userSettingsStamp(), 3u);
    QCOMPARE(m_account->envJson, stored);
}

void tst_TovraUserSettings::uploadSize_data()
{
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<QVariant>("bytes");
    // Scaling by 1.024 happens once for each threshold exceeded. 10000000 is above 1000 and above
    // 1000000, so it is scaled twice: 10000000 x 1.024 x 1.024 = 10485760.
    QTest::newRow("10 MB") << QJsonValue(10000000) << QVariant(10485760);
    QTest::newRow("1000 stays") << QJsonValue(1000) << QVariant(1000);
    QTest::newRow("1001") << QJsonValue(1001) << QVariant(1025);
    // A size that already is a binary 10 MB is not recognised as such and is scaled like the
    // others: 10485760 x 1.024 x 1.024 = 10995116.27, cut to 10995116.
    QTest::newRow("already binary") << QJsonValue(10485760) << QVariant(10995116);
    // Each threshold is passed only when exceeded: 1e9 itself scales twice, not three times.
    QTest::newRow("1e9") << QJsonValue(1e9) << QVariant(1048576000);
    // 2e9 is above the third threshold: 2e9 x 1.024 x 1.024 x 1.024 = 2147483648, just one more
    // than the largest int, 2147483647, so the result is clamped instead of wrapping to a negative
    // size.
    QTest::newRow("2e9 beyond int is clamped")
        << QJsonValue(2e9) << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("5e12 beyond int is clamped")
        << QJsonValue(5e12) << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("negative") << QJsonValue(-5) << QVariant(-5);
    // Null leaves the property a null QVariant, not 0, so a reader has to test isNull() before
    // using the number.
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QVariant();
}

void tst_TovraUserSettings::uploadSize()
{
    QFETCH(QJsonValue, sent);
    QFETCH(QVariant, bytes);
    QSignalSpy spy(m_env.get(), &EnvironmentMgr::signalMaxUploadSizeChanged);
    QVERIFY(apply({ { "maxUploadSize", sent } }));
    // The reset holds 10485760 as sent: the same size again is no change.
    QCOMPARE(spy.count(), sent == QJsonValue(10485760) ? 0 : 1);
    // Compared on its own because toInt() gives 0 for a null QVariant, which would hide the
    // difference between no value and a size of 0.
    QCOMPARE(m_env->maxUploadSize().isNull(), bytes.isNull());
    if (!bytes.isNull())
        QCOMPARE(m_env->maxUploadSize().toInt(), bytes.toInt());
}

void tst_TovraUserSettings::uploadSizeSurvivesStoredCopy()
{
    // The stored copy holds the size as the server sent it: applying it again, as every start
    // does, must not grow the limit.
    QVERIFY(apply({ { "permmod", 4 }, { "maxUploadSize", 10000000 } }));
    QCOMPARE(m_env->maxUploadSize().toInt(), 10485760);
    const QString stored = QString::fromUtf8(QJsonDocument(m_env->userSettingsObject()).toJson());
    // Each pass stands for a program start with a new manager. Had the scaled 10485760 been stored
    // in place of the sent 10000000, the first pass would already read 10995116.
    for (int start = 0; start < 3; ++start) {
        EnvironmentMgr restarted;
        QVERIFY(restarted.parseUserSettingsJson(stored, false));
        QCOMPARE(restarted.maxUploadSize().toInt(), 10485760);
        // The restarted manager must hold the sent number as well, so that storing its document
        // again would give the same size.
        QCOMPARE(restarted.userSettingsObject().value("maxUploadSize").toVariant().toLongLong(),
            10000000);
    }
}

void tst_TovraUserSettings::messageLimits_data()
{
    QTest::addColumn<QJsonValue>("maxTTL");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("clamped");
    // The server's 1209600 is cut to 518400 when it is applied. With a limit in force 0 is not an
    // allowed lifetime, and clamping moves it to the maximum, not to the nearest small value.
    QTest::newRow("14 days cut to 6, 0") << QJsonValue(1209600) << 518400 << 0 << false << 518400;
    QTest::newRow("6 days, -1") << QJsonValue(518400) << 518400 << -1 << false << 518400;
    // Values from 1 up to the limit itself pass and are returned unchanged by the clamp functions.
    QTest::newRow("6 days, 1 day") << QJsonValue(518400) << 518400 << 86400 << true << 86400;
    QTest::newRow("6 days, at limit") << QJsonValue(518400) << 518400 << 518400 << true << 518400;
    QTest::newRow("6 days, above") << QJsonValue(518400) << 518400 << 600000 << false << 518400;
    QTest::newRow("1 hour, 1 second") << QJsonValue(3600) << 3600 << 1 << true << 1;
    // A maximum of 0 switches the check off: every value in these three rows, even -1 and 9999999,
    // is allowed and comes back unchanged.
    QTest::newRow("no limit, 0") << QJsonValue(0) << 0 << 0 << true << 0;
    QTest::newRow("no limit, huge") << QJsonValue(0) << 0 << 9999999 << true << 9999999;
    QTest::newRow("null is no limit") << QJsonValue(QJsonValue::Null) << 0 << -1 << true << -1;
}

void tst_TovraUserSettings::messageLimits()
{
    QFETCH(QJsonValue, maxTTL);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, allowed);
    QFETCH(int, clamped);
    // The same rule for both limits, each on its own maximum.
    QVERIFY(apply({ { "maxTTL", maxTTL }, { "maxBOR", maxTTL } }));
    QCOMPARE(m_env->maxMessageTTL().toInt(), maximum);
    QCOMPARE(m_env->maxMessageBOR().toInt(), maximum);
    QCOMPARE(m_env->isTTLAllowed(value), allowed);
    QCOMPARE(m_env->clampTTL(value), clamped);
    QCOMPARE(m_env->isBORAllowed(value), allowed);
    QCOMPARE(m_env->clampBOR(value), clamped);
}

void tst_TovraUserSettings::forceDeviceLockout()
{
    // A sent -1 means no value and gives a null QVariant. toInt() still yields 0 for it, so only
    // isNull() tells it apart from a lockout value of 0.
    QVERIFY(apply({ { "forceDeviceLockout", -1 } }));
    QVERIFY(m_env->forceDeviceLockout().isNull());
    QCOMPARE(m_env->forceDeviceLockout().toInt(), 0);
    QVERIFY(apply({ { "forceDeviceLockout", 10 } }));
    QCOMPARE(m_env->forceDeviceLockout().toInt(), 10);

    // After a bootstrap document with usernameMode 0, a sent -1 no longer gives null but falls
    // back to 5. The same key therefore reads differently depending on what was parsed before.
    QVERIFY(m_env->parseBootstrap(QJsonDocument(QJsonObject { { "usernameMode", 0 } })));
    QSignalSpy spy(m_env.get(), &EnvironmentMgr::signalForceDeviceLockout);
    QVERIFY(apply({ { "forceDeviceLockout", -1 } }));
    QCOMPARE(m_env->forceDeviceLockout().toInt(), 5);
    QCOMPARE(spy.count(), 0); // the bootstrap document had set 5 already
    // An explicit 0 is a value of its own and does not trigger the fallback to 5, so it counts as
    // a change and is announced.
    QVERIFY(apply({ { "forceDeviceLockout", 0 } }));
    QCOMPARE(m_env->forceDeviceLockout().toInt(), 0);
    QCOMPARE(spy.count(), 1);
}

void tst_TovraUserSettings::twoFactorFlags()
{
    // Starts with the active flag on, so that the false in the document has something to change.
    // The second argument false keeps the account out of it.
    m_env->set2FAActive(true, false);
    QVERIFY(apply({ { "enabled2FA", true }, { "active2FA", false } }));
    QVERIFY(m_env->is2FAEnabled());
    QVERIFY(!m_env->is2FAActive());
    QVERIFY(apply({ { "active2FA", true } }));
    // A reset clears the enabled flag but keeps the active one.
    m_env->reset();
    QVERIFY(!m_env->is2FAEnabled());
    QVERIFY(m_env->is2FAActive());
}

void tst_TovraUserSettings::directorySearchOptOut()
{
    QSignalSpy spy(m_env.get(), &EnvironmentMgr::onUseDirectorySearchChanged);
    m_env->setDirectorySearchDisabled(true); // no permission yet: nothing visible changes
    QCOMPARE(spy.count(), 0);
    // Permission and opt-out are held apart, and the property is true only with the permission and
    // without the opt-out. Granting the permission is announced here although the property still
    // reads false.
    QVERIFY(apply({ { "useDirectorySearch", true } }));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!m_env->useDirectorySearch());
    // Lifting the opt-out makes the permission visible, so this is a real change. Lifting it again
    // below is silent.
    m_env->setDirectorySearchDisabled(false);
    QCOMPARE(spy.count(), 2);
    QVERIFY(m_env->useDirectorySearch());
    m_env->setDirectorySearchDisabled(false);
    QCOMPARE(spy.count(), 2);
    // The server's permission is written back, not the user's choice.
    m_env->setDirectorySearchDisabled(true);
    m_env->serializeUserSettings();
    QCOMPARE(m_env->userSettingsObject().value("useDirectorySearch"), QJsonValue(true));
    // A reset takes the permission away but keeps the opt-out.
    m_env->reset();
    QVERIFY(apply({ { "useDirectorySearch", true } }));
    QVERIFY(!m_env->useDirectorySearch());
}

void tst_TovraUserSettings::friendFinderReadsTrueButIsKept()
{
    for (bool sent : { true, false }) {
        // The getter hides what the server sent, while the document keeps it: with false sent,
        // friendFinder() is still true but the object holds false. The object is up to date after
        // apply() even though nothing is persisted.
        QVERIFY(apply({ { "friendFinder", sent } }));
        QVERIFY(m_env->friendFinder());
        QCOMPARE(m_env->userSettingsObject().value("friendFinder"), QJsonValue(sent));
    }
}

void tst_TovraUserSettings::serializedDocument()
{
    QVERIFY(apply({ { "permmod", 12 }, { "maxTTL", 3600 }, { "maxBOR", 60 },
        { "requireTransitiveTrust", false }, { "forceDeviceLockout", 3 },
        { "CALLING", QJsonObject { { "canStartGroupCall", true } } }, { "verificationMode", 2 } }));
    const QJsonObject object = m_env->userSettingsObject();
    // The complete set of keys written back. maxTTL, maxBOR and requireTransitiveTrust were sent
    // above but are not among them, so their values do not survive a restart.
    QStringList expected { "permmod", "friendFinder", "forceDeviceLockout", "maxAutoDownloadSize",
        "maxUploadSize", "availableEnvelopeTTL", "destructOnRead", "canChangePassword",
        "canResetPassword", "canLeaveNetwork", "alwaysReauthenticate", "userNameRules",
        "canAddContact", "onlyShowInNetwork", "canCreateRoom", "roomsEnabled", "verificationMode",
        "enabled2FA", "active2FA", "useDirectorySearch", "legacyDownload", "CALLING" };
    // QJsonObject::keys() returns sorted names, so the list has to be sorted before the two can be
    // compared.
    expected.sort();
    QCOMPARE(object.keys(), expected);
    QCOMPARE(object.value("permmod").toInt(), 12);
    QCOMPARE(object.value("forceDeviceLockout").toInt(), 3);
    QCOMPARE(object.value("maxAutoDownloadSize"), QJsonValue(QJsonValue::Null)); // no limit
    QCOMPARE(object.value("maxUploadSize").toInt(), 10485760); // the reset's size, as set
    QCOMPARE(object.value("verificationMode").toInt(), 2);
    // All 8 lifetimes are written although maxTTL is 3600, below the smallest of them: the limit
    // does not shorten the list. The same holds for the 31 entries below with maxBOR at 60.
    QCOMPARE(object.value("availableEnvelopeTTL").toArray().size(), 8);
    QCOMPARE(object.value("destructOnRead").toArray().size(), 31);
    // Just one permission was sent, but the object is written with all six, the others at their
    // current value false.
    const QJsonObject calling = object.value("CALLING").toObject();
    QCOMPARE(calling.keys().size(), 6);
    QCOMPARE(calling.value("canStartGroupCall"), QJsonValue(true));
    QCOMPARE(calling.value("canVideoCall"), QJsonValue(false));
}

void tst_TovraUserSettings::persistedAndReapplied()
{
    const qint32 id = storeAccount();
    QVERIFY(id > 0);
    const QJsonObject doc { { "permmod", 20 }, { "userNameRules", "^[a-z]{3,}$" },
        { "maxUploadSize", 10000000 }, { "roomsEnabled", true }, { "canCreateRoom", true },
        { "CALLING", QJsonObject { { "canStart11Call", true } } }, { "legacyDownload", true },
        { "verificationMode", 1 }, { "enabled2FA", true }, { "maxTTL", 3600 } };
    // Takes the path from text, with persist set: parse, apply, re-serialise, save. A cleared
    // dirty flag afterwards shows that the account was really saved and not just changed in
    // memory.
    QVERIFY(m_env->parseUserSettingsJson(QString::fromUtf8(QJsonDocument(doc).toJson()), true));
    QVERIFY(!m_account->dirty);

    // What the database holds now is the re-serialised document, indented.
    const TovraCore::TovraAccount row(id);
    QVERIFY(row.envJson.contains('\n'));
    const QJsonObject stored = QJsonDocument::fromJson(row.envJson).object();
    QCOMPARE(stored, m_env->userSettingsObject());

    // The next start applies the stored copy without writing it again.
    int accountCalls = 0;
    // Replaces the callback set by storeAccount. The counter shows whether the manager asks for
    // the account at all, which it must not do when persist is false.
    TovraTestHosts::shared().model.on_account = [&accountCalls] {
        ++accountCalls;
        return nullptr;
    };
    EnvironmentMgr restarted;
    QVERIFY(restarted.parseUserSettingsJson(QString::fromUtf8(row.envJson), false));
    QCOMPARE(accountCalls, 0);
    QCOMPARE(restarted.userSettingsStamp(), 20u);
    QCOMPARE(restarted.userNameRules(), QStringLiteral("^[a-z]{3,}$"));
    QCOMPARE(restarted.maxUploadSize().toInt(), 10485760);
    // No download limit was sent: after the restart there is still none (pictures stay pictures).
    QVERIFY(restarted.maxAutoDownloadSize().isNull());
    QVERIFY(restarted.roomsEnabled());
    // The stored copy holds both canCreateRoom and roomsEnabled as true. In a new manager rooms
    // start off, so applying them is no switch from on to off and the room permission is kept.
    QVERIFY(restarted.canCreateRoom());
    QVERIFY(restarted.canStart11Call());
    QVERIFY(restarted.legacyDownload());
    QCOMPARE(restarted.verificationMode(), EnvironmentMgr::VerificationOptional);
    QVERIFY(restarted.is2FAEnabled());
    // The lifetime limit is not part of the stored copy.
    QCOMPARE(restarted.maxMessageTTL().toInt(), 518400);
    // An older login reply after the stored copy is refused.
    QVERIFY(!restarted.applyUserSettings({ { "permmod", 19 }, { "legacyDownload", false } }, true));
    QVERIFY(restarted.legacyDownload());
}

void tst_TovraUserSettings::persistWithoutAccountStillApplies()
{
    // Stands for a state with nobody signed in. Persisting then has nowhere to write, but this
    // must neither fail the call nor stop the values and the document from being updated.
    TovraTestHosts::shared().model.on_account = [] { return nullptr; };
    QVERIFY(apply({ { "permmod", 2 }, { "canAddContact", true } }, true));
    QVERIFY(m_env->canAddContact());
    QCOMPARE(m_env->userSettingsObject().value("canAddContact"), QJsonValue(true));
}

void tst_TovraUserSettings::twoFactorPersists()
{
    const qint32 id = storeAccount();
    QVERIFY(id > 0);
    // The second argument decides about storing. With false the flag changes in memory alone, so
    // the row in the database still has no document.
    m_env->set2FAEnabled(true, false);
    QVERIFY(TovraCore::TovraAccount(id).envJson.isEmpty());
    m_env->set2FAActive(true, true);
    // Storing one flag writes the whole document, so the enabled flag set earlier without storing
    // reaches the database along with the active one.
    const QJsonObject stored
        = QJsonDocument::fromJson(TovraCore::TovraAccount(id).envJson).object();
    QCOMPARE(stored.value("enabled2FA"), QJsonValue(true));
    QCOMPARE(stored.value("active2FA"), QJsonValue(true));
    // Unchanged: nothing written.
    m_account->envJson.clear();
    // Clearing envJson in memory makes a write visible: had the manager serialised again, the
    // field would no longer be empty.
    m_env->set2FAActive(true, true);
    QVERIFY(m_account->envJson.isEmpty());
}

void tst_TovraUserSettings::appliedOnManagerThread()
{
    QThread *applier = nullptr;
    // With a direct connection the lambda runs in whichever thread emits the signal, so it records
    // where the settings were really applied. An automatic connection would run it in the
    // manager's thread and prove nothing.
    connect(
        m_env.get(), &EnvironmentMgr::onLegacyDownloadChanged, m_env.get(),
        [&applier] { applier = QThread::currentThread(); }, Qt::DirectConnection);
    // Both flags start with the value that fails the test, so a worker that never gets to run
    // cannot pass by accident.
    bool handedOver = false;
    bool appliedAtOnce = true;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // From another thread the return value true means accepted for later, not applied. The
        // getter read right after it must still show the old value.
        handedOver
            = m_env->applyUserSettings({ { "permmod", 3 }, { "legacyDownload", true } }, true);
        appliedAtOnce = m_env->legacyDownload();
        // An empty document is refused on any thread.
        if (m_env->applyUserSettings(QJsonObject(), true))
            handedOver = false;
    }));
    worker->start();
    // Blocks this thread, which is also the manager's, so the work handed over cannot run until
    // the worker has finished and has taken its reading.
    QVERIFY(worker->wait(10000));
    QVERIFY(handedOver);
    QVERIFY(!appliedAtOnce);
    // Runs the event loop until the queued work is carried out. A plain QVERIFY would check too
    // early, as no events were processed during the wait.
    QTRY_VERIFY(m_env->legacyDownload());
    QCOMPARE(applier, QThread::currentThread());
    QCOMPARE(m_env->userSettingsStamp(), 3u);
}

void tst_TovraUserSettings::durationTexts_data()
{
    QTest::addColumn<int>("ttl");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("shortText");
    // -1 and 0 have texts of their own. Other values are shown in the largest unit that fits, from
    // seconds to days.
    QTest::newRow("-1") << -1 << "Disabled"
                        << "na";
    QTest::newRow("0") << 0 << "Off"
                       << "Off";
    // Seconds have no singular form, unlike the minutes, hours and days below.
    QTest::newRow("1") << 1 << "1 Seconds"
                       << "1S";
    QTest::newRow("59") << 59 << "59 Seconds"
                        << "59S";
    QTest::newRow("60") << 60 << "1 Minute"
                        << "1M";
    // The rest is dropped, not rounded: 90 / 60 gives 1 minute, as 3599 / 60 gives 59 minutes and
    // 86399 / 3600 gives 23 hours.
    QTest::newRow("90") << 90 << "1 Minute"
                        << "1M";
    QTest::newRow("120") << 120 << "2 Minutes"
                         << "2M";
    QTest::newRow("3599") << 3599 << "59 Minutes"
                          << "59M";
    QTest::newRow("3600") << 3600 << "1 Hour"
                          << "1H";
    QTest::newRow("7200") << 7200 << "2 Hours"
                          << "2H";
    QTest::newRow("86399") << 86399 << "23 Hours"
                           << "23H";
    QTest::newRow("86400") << 86400 << "1 Day"
                           << "1D";
    QTest::newRow("518400") << 518400 << "6 Days"
                            << "6D";
    // Only -1 is special among negative numbers. -5 is below one minute and is therefore written
    // as seconds with its sign.
    QTest::newRow("-5") << -5 << "-5 Seconds"
                        << "-5S";
}

void tst_TovraUserSettings::durationTexts()
{
    QFETCH(int, ttl);
    QFETCH(QString, remaining);
    QFETCH(QString, shortText);
    QCOMPARE(m_env->getRemainingStringFromTTL(ttl), remaining);
    QCOMPARE(m_env->getShortStringFromTTL(ttl), shortText);
}

void tst_TovraUserSettings::fileTypeBlacklist_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<bool>("blacklisted");
    // A null string, which tells the test to leave the list that the manager starts with.
    const QString standard;
    QTest::newRow("EXE") << standard << "EXE" << true;
    QTest::newRow("exe") << standard << "exe" << true;
    QTest::newRow("Py") << standard << "Py" << true;
    QTest::newRow("last entry") << standard << "none" << true;
    // The type is compared with whole entries. A plain substring search would wrongly find "EX" in
    // EXE, "OMMAN" in COMMAND and "EXE,SH" across two neighbours.
    QTest::newRow("part of an entry") << standard << "EX" << false;
    QTest::newRow("inside an entry") << standard << "OMMAN" << false;
    QTest::newRow("across entries") << standard << "EXE,SH" << false;
    QTest::newRow("empty") << standard << "" << false;
    QTest::newRow("other") << standard << "pdf" << false;
    // Spaces around an entry and upper or lower case do not matter, in the list as well as in the
    // file type: " bat " matches "BAT".
    QTest::newRow("spaced list") << "exe, bat ,Sh"
                                 << "BAT" << true;
    QTest::newRow("empty entry not matched") << "EXE,,SH"
                                             << "" << false;
    QTest::newRow("empty list") << QStringLiteral("") << "EXE" << false;
}

void tst_TovraUserSettings::fileTypeBlacklist()
{
    QFETCH(QString, list);
    QFETCH(QString, fileType);
    QFETCH(bool, blacklisted);
    // Tests isNull() and not isEmpty(), so that a row can still set a list that is empty but not
    // null.
    if (!list.isNull())
        m_env->setFilesBlackList(list);
    QCOMPARE(m_env->isFileTypeBlacklisted(fileType), blacklisted);
}

// Creates a QCoreApplication without any GUI, which gives appliedOnManagerThread the event loop it
// waits on. The moc include after it is needed because the class with Q_OBJECT is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(tst_TovraUserSettings)
#include "tst_TovraUserSettings.moc"
