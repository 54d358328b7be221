#pragma once

// A signed-in core-library session and an open encrypted database in a temporary folder, for the
// data-model tests.

#include "core/store/StoreTestSupport.h"

#include "core/model/TovraModelSession.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "platform/tovracore/server/TovraTestServer.h"

#include <QFile>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

namespace ModelTest {

class Fixture
{
public:
    // Once per test case: the folder, an account and its session.
    bool setUp()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!m_dir.isValid())
            return false;
        runtimeSetupDirectories(m_dir.path());
        if (!m_server.createAccount(QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a"), &alice))
            return false;
        int status = 0;
        m_session = m_server.signIn(alice, &status);
        if (!m_session)
            return false;
        setActiveSessionContext(m_session);
        installModelStoreHooks();
        TovraModelSession hooks;
        hooks.appClockNow = [this] { return clockNow; };
        hooks.maxMessageTTL = [this] { return maxTTL; };
        hooks.maxMessageBOR = [this] { return maxBOR; };
        hooks.contactBackupNeeded = [this] { ++backupMarks; };
        hooks.clearContactBackupNeeded = [this] { ++backupClears; };
        hooks.accountBackupVersion = [this] { return backupVersion; };
        hooks.defaultLifetime = [](qint32 *lifetime) {
            *lifetime = 86400;
            return true;
        };
        setModelSession(hooks);
        return true;
    }

    void tearDown()
    {
        setModelSession(TovraModelSession());
        setActiveSessionContext(nullptr);
        logoutActiveSession(m_session);
        m_session = nullptr;
    }

    // Before each test: a new, empty encrypted database.
    bool openDatabase()
    {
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
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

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

} // namespace ModelTest
