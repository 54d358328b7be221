#include "app/wiring/TovraProgramModelHost.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraRequestCompletion.h"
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

namespace {

// The model calls these from its workers as well: what they reach of the session is reached under
// a hold, which a close on the GUI thread waits for.
TovraCore::TovraContactMan *contactMan(const TovraSessionHold &hold)
{
    return hold ? hold.session()->contactMan() : nullptr;
}

} // namespace

qint64 TovraProgramModelHost::appClockNow()
{
    const TovraSessionHold hold;
    TovraAppClock *clock = hold ? hold.session()->appClock() : nullptr;
    return clock ? clock->worker()->currentTime() : -1;
}

bool TovraProgramModelHost::defaultLifetime(qint32 *lifetime)
{
    const TovraSessionHold hold;
    int value = 0;
    const bool ok = hold && hold.session()->defaultLifetime(&value);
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
    // The session's end hands the account to the delayed reaping: a caller's brief use of it
    // outlives a close, the session object it is read from does not.
    const TovraSessionHold hold;
    return hold ? hold.session()->account() : nullptr;
}

void TovraProgramModelHost::contactBackupNeeded()
{
    const TovraSessionHold hold;
    if (TovraCore::TovraContactMan *manager = contactMan(hold))
        manager->markBackupNeeded();
}

void TovraProgramModelHost::clearContactBackupNeeded()
{
    const TovraSessionHold hold;
    if (TovraCore::TovraContactMan *manager = contactMan(hold))
        manager->clearBackupNeeded();
}

qint32 TovraProgramModelHost::accountBackupVersion()
{
    const TovraSessionHold hold;
    TovraCore::TovraAccount *own = hold ? hold.session()->account() : nullptr;
    if (!own)
        return -1;
    // The account's fields change under the database mutex.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    return own->bVersion;
}

void TovraProgramModelHost::setLastMsgId(qint64 sequenceNumber)
{
    const TovraSessionHold hold; // the row is written before a close goes on
    if (TovraCore::TovraAccount *own = hold ? hold.session()->account() : nullptr)
        own->setLastMsgId(sequenceNumber); // writes the row itself
}

void TovraProgramModelHost::getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    const TovraSessionHold hold;
    if (TovraCore::TovraContactMan *manager = contactMan(hold))
        manager->emitGetProfile(users, needsBackup);
}

bool TovraProgramModelHost::postContactBackup(TovraCore::TovraContactMan *manager)
{
    // The manager reports the end and deletes the context on its own thread.
    auto *context = new TovraContactBackupContext(0);
    if (manager)
        deliverCompletion(context, manager, [manager](TovraContactBackupContext *done) {
            manager->slotContactBackupComplete(done);
        });
    // Nobody to hear of it: the request deletes itself when done.
    if (runtimePostRequest(context, manager == nullptr, 0))
        return true;
    delete context;
    return false;
}

bool TovraProgramModelHost::postContactRestore(TovraCore::TovraContactMan *manager)
{
    auto *context = new TovraContactRestoreContext(0);
    if (manager)
        deliverCompletion(context, manager, [manager](TovraContactRestoreContext *done) {
            manager->slotContactRestoreComplete(done);
        });
    // Nobody to hear of it: the request deletes itself when done.
    if (runtimePostRequest(context, manager == nullptr, 0))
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
