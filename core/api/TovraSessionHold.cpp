#include "core/api/TovraSessionHold.h"

#include "core/api/TovraSession.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>

namespace {

QMutex s_busyMutex;
QWaitCondition s_busyEnded; // woken whenever a busy entry goes
QStringList s_busyServices;
std::atomic<int> s_closeWaitMs { 30000 };

// The session holds (TovraSessionHold) and the close that waits for them.
QMutex s_holdMutex;
QWaitCondition s_holdsEnded; // woken when the last hold goes
int s_holds = 0;
bool s_holdsRefused = false; // a close has begun
// Holds of this thread: a nested hold is given even while a close waits, as the close waits for
// the outer one anyway.
thread_local int t_holdsHere = 0;
// Set on the thread running closeSession: what the teardown itself calls may still reach the
// session it is taking apart, as it could before holds were refused.
thread_local bool t_closingHere = false;
std::atomic<int> s_holdsAwaited { 0 };

// Unbounded: a hold covers a bounded piece of work on another thread, and the session must not go
// while it runs.
} // namespace

void refuseTovraSessionHoldsAndWait()
{
    t_closingHere = true;
    QMutexLocker lock(&s_holdMutex);
    s_holdsRefused = true;
    while (s_holds > 0) {
        s_holdsAwaited.store(s_holds);
        s_holdsEnded.wait(&s_holdMutex);
    }
    s_holdsAwaited.store(0);
}

void allowTovraSessionHolds()
{
    QMutexLocker lock(&s_holdMutex);
    s_holdsRefused = false;
    t_closingHere = false;
}

int tovraCloseSessionWaitMs()
{
    return s_closeWaitMs.load();
}

TovraSessionHold::TovraSessionHold()
{
    QMutexLocker lock(&s_holdMutex);
    if (s_holdsRefused && t_holdsHere == 0 && !t_closingHere)
        return;
    m_session = TovraCore::TovraSession::activeSession();
    if (m_session) {
        ++s_holds;
        ++t_holdsHere;
    }
}

TovraSessionHold::~TovraSessionHold()
{
    if (!m_session)
        return;
    QMutexLocker lock(&s_holdMutex);
    --t_holdsHere;
    if (--s_holds == 0)
        s_holdsEnded.wakeAll();
}

int tovraSessionHoldsAwaited()
{
    return s_holdsAwaited.load();
}

void tovraAddBusyService(const QString &name)
{
    QMutexLocker lock(&s_busyMutex);
    if (!s_busyServices.contains(name))
        s_busyServices.append(name);
}

void tovraRemoveBusyService(const QString &name)
{
    QMutexLocker lock(&s_busyMutex);
    if (s_busyServices.removeAll(name) > 0)
        s_busyEnded.wakeAll();
}

bool tovraWaitForIdleServices(int ms)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&s_busyMutex);
    while (!s_busyServices.isEmpty()) {
        if (!s_busyEnded.wait(&s_busyMutex, deadline))
            return s_busyServices.isEmpty();
    }
    return true;
}

QStringList tovraBusyServices()
{
    QMutexLocker lock(&s_busyMutex);
    return s_busyServices;
}

void tovraSetCloseSessionWaitMs(int ms)
{
    s_closeWaitMs.store(ms);
}
