/*
 * Keeps one process-wide key provider and one session hook set, each replaced whole by its setter
 * and handed out as a copy. A single mutex guards both slots, so a reader gets a complete old or
 * new value, never a mix.
 */
#include "core/store/TovraDBKeyProvider.h"
#include "core/store/TovraStoreSession.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &hooksMutex()
{
    static QMutex mutex;
    return mutex;
}

TovraDBKeyProvider &keyProviderSlot()
{
    static TovraDBKeyProvider provider;
    return provider;
}

TovraStoreSession &sessionSlot()
{
    static TovraStoreSession session;
    return session;
}

} // namespace

void setDBKeyProvider(const TovraDBKeyProvider &provider)
{
    QMutexLocker locker(&hooksMutex());
    keyProviderSlot() = provider;
}

TovraDBKeyProvider dbKeyProvider()
{
    // The returned copy is built before the locker releases the mutex.
    QMutexLocker locker(&hooksMutex());
    return keyProviderSlot();
}

void setStoreSession(const TovraStoreSession &session)
{
    QMutexLocker locker(&hooksMutex());
    sessionSlot() = session;
}

TovraStoreSession storeSession()
{
    QMutexLocker locker(&hooksMutex());
    return sessionSlot();
}
