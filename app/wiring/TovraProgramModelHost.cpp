#include "app/wiring/TovraProgramModelHost.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSyncMsgStateContext.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"

#include <QCoreApplication>
#include <QMutexLocker>

using TovraCore::TovraSession;

namespace {

TovraCore::TovraContactMan *contactMan()
{
    TovraSession *session = TovraSession::activeSession();
    return session ? session->contactMan() : nullptr;
}

} // namespace

qint64 TovraProgramModelHost::appClockNow()
{
    TovraSession *session = TovraSession::activeSession();
    TovraAppClock *clock = session ? session->appClock() : nullptr;
    return clock ? clock->worker()->currentTime() : -1;
}

bool TovraProgramModelHost::defaultLifetime(qint32 *lifetime)
{
    TovraSession *session = TovraSession::activeSession();
    int value = 0;
    const bool ok = session && session->defaultLifetime(&value);
    if (lifetime)
        *lifetime = value;
    return ok;
}

qint32 TovraProgramModelHost::maxMessageTTL()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment ? environment->maxMessageTTL().toInt() : 0;
}

qint32 TovraProgramModelHost::maxMessageBOR()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment ? environment->maxMessageBOR().toInt() : 0;
}

TovraCore::TovraAccount *TovraProgramModelHost::account()
{
    TovraSession *session = TovraSession::activeSession();
    return session ? session->account() : nullptr;
}

void TovraProgramModelHost::contactBackupNeeded()
{
    if (TovraCore::TovraContactMan *manager = contactMan())
        manager->markBackupNeeded();
}

void TovraProgramModelHost::clearContactBackupNeeded()
{
    if (TovraCore::TovraContactMan *manager = contactMan())
        manager->clearBackupNeeded();
}

qint32 TovraProgramModelHost::accountBackupVersion()
{
    TovraCore::TovraAccount *own = account();
    if (!own)
        return -1;
    // The account's fields change under the database mutex.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    return own->bVersion;
}

void TovraProgramModelHost::setLastMsgId(qint64 sequenceNumber)
{
    if (TovraCore::TovraAccount *own = account())
        own->setLastMsgId(sequenceNumber); // writes the row itself
}

void TovraProgramModelHost::getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    if (TovraCore::TovraContactMan *manager = contactMan())
        manager->emitGetProfile(users, needsBackup);
}

bool TovraProgramModelHost::postContactBackup(TovraCore::TovraContactMan *manager)
{
    // The manager reports the end and deletes the context on its own thread.
    auto *context = new TovraContactBackupContext(0);
    if (manager)
        QObject::connect(
            context, &TovraContactBackupContext::signalRequestCompleted, manager,
            [manager](
                TovraContactBackupContext *done) { manager->slotContactBackupComplete(done); },
            Qt::QueuedConnection);
    if (runtimePostRequest(context, false, 0))
        return true;
    delete context;
    return false;
}

bool TovraProgramModelHost::postContactRestore(TovraCore::TovraContactMan *manager)
{
    auto *context = new TovraContactRestoreContext(0);
    if (manager)
        QObject::connect(
            context, &TovraContactRestoreContext::signalRequestCompleted, manager,
            [manager](
                TovraContactRestoreContext *done) { manager->slotContactRestoreComplete(done); },
            Qt::QueuedConnection);
    if (runtimePostRequest(context, false, 0))
        return true;
    delete context;
    return false;
}

bool TovraProgramModelHost::postRotateKeys(int number, bool fallback)
{
    auto *context = new TovraRotateKeyContext(number, fallback, 0);
    // Asked for on the key factory's thread, which ends with the session while the request may
    // still be under way: its deletion when done must reach a thread that keeps running.
    if (QCoreApplication *app = QCoreApplication::instance())
        context->moveToThread(app->thread());
    if (runtimePostRequest(context, true, 0))
        return true;
    delete context;
    return false;
}

bool TovraProgramModelHost::postStateAck(
    const QString &msgID, const QString &ackText, const QString &vGroupID)
{
    // Nobody waits for the answer: the task service deletes the context once it has run.
    auto *context = new TovraSyncMsgStateContext(msgID, ackText, vGroupID);
    if (runtimePostRequest(context, true, 0))
        return true;
    delete context; // not taken
    return false;
}
