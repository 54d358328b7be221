#pragma once

// The session's life on other threads: the holds that keep it while work reaches into it, and the
// busy services closeSession waits for.

#include <QString>
#include <QStringList>

namespace TovraCore {
class TovraSession;
}

// A hold on the signed-in session for work on another thread that reaches the session's managers
// (a contact lookup's reply being read on the task thread). While any hold lives, closeSession
// waits before it takes the session down; once closing has begun no hold is given, so later work
// finds no session. Empty when there is no session or it is closing. Any thread; hold it on the
// stack for the work only, and never wait for the GUI thread while holding it.
class TovraSessionHold
{
public:
    TovraSessionHold();
    ~TovraSessionHold();
    TovraSessionHold(const TovraSessionHold &) = delete;
    TovraSessionHold &operator=(const TovraSessionHold &) = delete;

    explicit operator bool() const { return m_session != nullptr; }
    TovraCore::TovraSession *session() const { return m_session; }

private:
    TovraCore::TovraSession *m_session = nullptr;
};
// How many holds a closing session is waiting for; 0 when no close is waiting. Any thread.
int tovraSessionHoldsAwaited();

// The busy-service list that closeSession waits to see empty. Any thread.
void tovraAddBusyService(const QString &name);
void tovraRemoveBusyService(const QString &name);
QStringList tovraBusyServices();
// Blocks until the busy-service list is empty or ms passed, running no events; true when empty.
bool tovraWaitForIdleServices(int ms);
// How long closeSession waits for the busy services (30 s; tests shorten it).
void tovraSetCloseSessionWaitMs(int ms);

// closeSession's side of the holds: refuses new ones and waits (unbounded) for those given to
// end; allowTovraSessionHolds lets them be given again. The closing thread may still take holds.
void refuseTovraSessionHoldsAndWait();
void allowTovraSessionHolds();
// What tovraSetCloseSessionWaitMs set (30 s by default).
int tovraCloseSessionWaitMs();
