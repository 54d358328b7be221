/*
 * Holds the process-wide set of session hooks behind a mutex and offers shortcuts that call them.
 * Each shortcut that uses a hook takes a copy of the whole set, tests the one it needs and calls
 * it, or falls back when it is empty. It also plugs the model's own functions into the store's
 * session.
 */
#include "core/model/TovraModelSession.h"

#include "core/model/TovraUser.h"
#include "core/runtime/TovraAppContext.h"
#include "core/store/TovraStoreSession.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &sessionMutex()
{
    // A function-local static is built on first use, so a call during another file's static
    // initialisation still finds a constructed mutex; the slot below works the same way.
    static QMutex mutex;
    return mutex;
}

TovraModelSession &sessionSlot()
{
    static TovraModelSession session;
    return session;
}

} // namespace

void setModelSession(const TovraModelSession &session)
{
    QMutexLocker locker(&sessionMutex());
    sessionSlot() = session;
}

TovraModelSession modelSession()
{
    // The lock covers only the copy. Hooks run after it is released, so a hook may itself call
    // modelSession() or setModelSession() without deadlocking.
    QMutexLocker locker(&sessionMutex());
    return sessionSlot();
}

void installModelStoreHooks()
{
    // Starts from the installed set because setStoreSession() is given a whole one: beginning with
    // an empty struct would hand over blanks for the hooks not assigned here.
    TovraStoreSession store = storeSession();
    store.secureAlias = [](const QString &name, int *status) {
        return TovraCore::TovraUser::getSecureAlias(name, status);
    };
    store.encryptString = [](const QString &plain, int *status) {
        return TovraAppContext::activeSessionEncryptString(plain, status);
    };
    store.decryptString = [](const QByteArray &cipher, int *status) {
        return TovraAppContext::activeSessionDecryptString(cipher, status);
    };
    store.databaseClosing = [] { TovraCore::TovraUser::resetSelfUser(); };
    setStoreSession(store);
}

namespace TovraModel {

qint64 appClockNow()
{
    const TovraModelSession s = modelSession();
    return s.appClockNow ? s.appClockNow() : -1;
}

qint32 maxMessageTTL()
{
    const TovraModelSession s = modelSession();
    return s.maxMessageTTL ? s.maxMessageTTL() : 0;
}

qint32 maxMessageBOR()
{
    const TovraModelSession s = modelSession();
    return s.maxMessageBOR ? s.maxMessageBOR() : 0;
}

void markContactBackupNeeded()
{
    const TovraModelSession s = modelSession();
    if (s.contactBackupNeeded)
        s.contactBackupNeeded();
}

void clearContactBackupNeeded()
{
    const TovraModelSession s = modelSession();
    if (s.clearContactBackupNeeded)
        s.clearContactBackupNeeded();
}

void setLastMsgId(qint64 sequenceNumber)
{
    const TovraModelSession s = modelSession();
    if (s.setLastMsgId)
        s.setLastMsgId(sequenceNumber);
}

void getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    const TovraModelSession s = modelSession();
    if (s.getProfile)
        s.getProfile(users, needsBackup);
}

qint64 nowSeconds()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000;
}

} // namespace TovraModel
