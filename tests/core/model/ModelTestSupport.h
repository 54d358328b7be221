/*
 * Signs one account in to a test server and gives the data-model tests encrypted rows and messages
 * to work on. Fixture::setUp() runs once, openDatabase() and closeDatabase() enclose a test, and
 * tearDown() comes last. The model's questions about clock, limits and backup version are answered
 * from Fixture's public fields, so a test steers the model by assigning them. The free functions
 * reach the same open database by SQL, and composeAndDeliver() plays a sending device to produce
 * what a recipient would download.
 */
#pragma once

// A signed-in core-library session and an open encrypted database in a temporary folder, for the
// data-model tests.

#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/StoreTestSupport.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "platform/tovracore/TovraCore.h"
#include "support/tovracore/TovraTestServer.h"

#include <QFile>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <initializer_list>
#include <memory>

namespace ModelTest {

class Fixture
{
public:
    // Once per test case: the folder, an account and its session.
    bool setUp()
    {
        // Has to come before the folders are set up: it moves Qt's standard locations to test
        // folders, away from the user's real files.
        QStandardPaths::setTestModeEnabled(true);
        if (!m_dir.isValid())
            return false;
        runtimeSetupDirectories(m_dir.path());
        if (!m_server.createAccount(
                QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a"), &alice))
            return false;
        int status = 0;
        m_session = m_server.signIn(alice, &status);
        if (!m_session)
            return false;
        setActiveSessionContext(m_session);
        // The answers capture this and read the fields when asked, so a new clockNow or maxTTL
        // counts from the next question on. The fixture must stay alive until tearDown() resets
        // them.
        TovraModelAnswers &hooks = testHostAnswers().model;
        hooks.on_appClockNow = [this] { return clockNow; };
        hooks.on_maxMessageTTL = [this] { return maxTTL; };
        hooks.on_maxMessageBOR = [this] { return maxBOR; };
        hooks.on_contactBackupNeeded = [this] { ++backupMarks; };
        hooks.on_clearContactBackupNeeded = [this] { ++backupClears; };
        hooks.on_accountBackupVersion = [this] { return backupVersion; };
        hooks.on_defaultLifetime = [](qint32 *lifetime) {
            *lifetime = 86400;
            return true;
        };
        return true;
    }

    void tearDown()
    {
        // The answers go first because they point into this object; the session stops being the
        // active one before it is logged out.
        resetTestHostAnswers();
        setActiveSessionContext(nullptr);
        logoutActiveSession(m_session);
        m_session = nullptr;
    }

    // Before each test: a new, empty encrypted database.
    bool openDatabase()
    {
        // Removes the last test's rows with the file; closeDatabase() must have run by then. On
        // the first call there is no file yet and the false result does not matter.
        QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
        StoreTest::RecordingListener listener;
        bool lockFailed = false;
        backupMarks = backupClears = 0;
        return TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener);
    }

    void closeDatabase()
    {
        // The lists hand their records to the delayed reaping; the self-user cache is forgotten.
        TovraDBAdapter::closeDatabase();
        setActiveSessionContext(m_session);
    }

    TovraSessionCtx *session() const { return m_session; }
    tovratest::TovraTestServer &server() { return m_server; }

    tovratest::DeviceAccount alice;
    qint64 clockNow = 1700000000;
    qint32 maxTTL = 0;
    qint32 maxBOR = 0;
    qint32 backupVersion = 0;
    int backupMarks = 0;
    int backupClears = 0;

private:
    QTemporaryDir m_dir;
    tovratest::TovraTestServer m_server;
    TovraSessionCtx *m_session = nullptr;
};

// Runs a statement on the open database; false when it failed.
inline bool exec(const QString &sql, const QVariantList &values = {})
{
    // The locker is declared before the query, so the query is destroyed while the mutex is still
    // held.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// Gives the first column of the first row. A failed statement and an empty result both give an
// invalid QVariant, which toInt() reads as 0.
inline QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(sql))
        return {};
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

inline QByteArray encrypt(const QString &plain)
{
    int status = 0;
    return TovraAppContext::activeSessionEncryptString(plain, &status);
}

// TovraUserStorageFree() wants the address of a pointer and gets that of the local copy u.
// unique_ptr does not call the deleter for null.
struct UserFree
{
    void operator()(TovraUserStorage *u) const { TovraUserStorageFree(&u); }
};
using UserRecord = std::unique_ptr<TovraUserStorage, UserFree>;

inline void release(std::initializer_list<CFTypeRef> values)
{
    for (CFTypeRef v : values)
        if (v)
            CFRelease(v);
}

// One message as the server routed it.
struct SentMessage
{
    QString msgId;
    QString vGroupId; // the one-to-one id of sender and recipient
    QByteArray download; // what the recipient's first device downloads
};

// `from` composes a text message (type 1000) with `body` for every device of `recipient`, under
// `vGroupOverride` when given, and the server routes it without opening it.
inline SentMessage composeAndDeliver(tovratest::TovraTestServer &server, qint64 clockNow,
    TovraSessionCtx *from, const QString &fromAppId, const QString &recipient,
    const QByteArray &body, const QString &vGroupOverride = QString())
{
    // Returned as far as it is filled when a step fails: before the id is generated the fields are
    // empty, later vGroupId alone is set.
    SentMessage sent;
    int status = 0;
    CFStringRef name = qStringToCFString(recipient);
    UserRecord to(activeSessionCreateUserWithUsername(from, name, &status));
    CFRelease(name);
    if (!to)
        return sent;
    // The record's own key gives way to the one the server holds for the recipient; the old
    // reference is dropped first or it would leak.
    if (to->signingKey)
        CFRelease(to->signingKey);
    to->signingKey = qByteArrayToCFData(server.userSigningKey(recipient));
    // No callbacks: the array keeps bare pointers to records that are not CF objects and neither
    // retains nor releases them.
    to->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const tovratest::DevicePublic &d : server.handOut(recipient)) {
        CFStringRef hash = qStringToCFString(d.appIdHash);
        CFDataRef chain = qByteArrayToCFData(d.chain), devId = qByteArrayToCFData(d.deviceId),
                  sig = qByteArrayToCFData(d.nodeSignature),
                  key = qByteArrayToCFData(d.handedOutKey);
        TovraAppStorage *app = nullptr;
        initTovraApp(
            &app, to->owner, nullptr, hash, chain, devId, sig, key, nullptr, nullptr, nullptr);
        release({ hash, chain, devId, sig, key });
        CFArrayAppendValue(to->devices, app);
    }
    const void *peer[] = { to.get() };
    CFArrayRef peers = CFArrayCreate(nullptr, peer, 1, nullptr);
    // Generated even when vGroupOverride is given, so a test can compare the proper one-to-one id
    // with the other id the message was encoded under.
    sent.vGroupId
        = cfStringToQString(activeSessionGenerateVGroupID(from, peers, false, &status), true);
    CFRelease(peers);
    const QString vGroup = vGroupOverride.isEmpty() ? sent.vGroupId : vGroupOverride;

    CFStringRef type = qStringToCFString(QStringLiteral("1000"));
    CFStringRef vg = qStringToCFString(vGroup);
    CFStringRef handle = activeSessionBeginEncode(from, type, vg, &status);
    release({ type, vg });
    if (!handle)
        return sent;
    CFNumberRef ttl = cfNumberFromInt(3600), bor = cfNumberFromInt(0),
                now = cfNumberFromLongLong(clockNow);
    CFDataRef bodyData = qByteArrayToCFData(body);
    activeSessionEncodeSetTTL(from, ttl, handle);
    activeSessionEncodeSetBOR(from, bor, handle);
    activeSessionEncodeSetData(from, bodyData, handle);
    const int added = activeSessionEncodeAddRecipient(from, to.get(), handle);
    // An outbox record is asked for only when exactly one recipient was added, and a receipt only
    // after that record came; otherwise receipt stays null and the function returns without a
    // delivery.
    TovraOutboxRecord *outbox
        = added == 1 ? activeSessionEncodeGetOutbox(from, &status, now, handle) : nullptr;
    if (outbox)
        freeTovraOutbox(outbox);
    TovraComposeReceipt *receipt
        = outbox ? activeSessionEncodeGetReceipt(from, &status, now, handle, nullptr) : nullptr;
    release({ ttl, bor, now, bodyData, handle });
    if (!receipt)
        return sent;
    tovratest::Delivery delivery;
    server.deliver(fromAppId, cfStringToQString(receipt->request, false),
        cfDataToQByteArray(receipt->blob, false), &delivery);
    freeTovraComposeReceipt(receipt);
    sent.msgId = delivery.msgId;
    // The recipient must have a device on the server, as first() needs a non-empty list. Downloads
    // of further devices are dropped.
    sent.download = delivery.downloads.value(server.devices(recipient).first().appIdHash);
    return sent;
}

inline SentMessage composeAndDeliver(Fixture &fixture, TovraSessionCtx *from,
    const QString &fromAppId, const QString &recipient, const QByteArray &body,
    const QString &vGroupOverride = QString())
{
    return composeAndDeliver(
        fixture.server(), fixture.clockNow, from, fromAppId, recipient, body, vGroupOverride);
}

} // namespace ModelTest
