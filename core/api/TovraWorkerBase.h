#pragma once

#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

#include <atomic>

class QNetworkReply;
class QThread;

// The shape every service worker shares. A worker is made parentless by its service, named after
// the thread it runs on, moved there by startOn() and deleted when that thread finishes; its slots
// run on that thread and are reached only by queued signals. A service made with StartOnDemand
// leaves its thread unstarted until startThread(): what is queued for the worker meanwhile waits
// and runs first, in order, once the thread runs. It never holds a pointer to its
// service: each change of its login state is reported by loginStateReported, which the service
// connects queued, and the state itself may be read from any thread without a lock.
//
// A worker made with HoldsSession counts as busy while it is signed in: TovraSession::closeSession
// waits (with a bound, without the GUI thread's events) until every such worker signed out, so a
// worker's sign-out takes effect on its own thread and needs nobody else's event loop.
class TovraWorkerBase : public QObject
{
    Q_OBJECT
public:
    enum LoginState : int { Uninitialized = 0, LoggedIn = 1, LoggedOut = 2 };
    Q_ENUM(LoginState)
    enum SessionHold { NoSessionHold, HoldsSession };
    // When a service starts its worker's thread: at once (the default), or on demand: on the first
    // work handed to it or when the runtime starts every service at sign-in.
    enum ThreadStart { StartAtOnce, StartOnDemand };
    // How a stopping service ends the thread: at once, or behind what was handed to it before.
    enum StopOrder { QuitAtOnce, QuitAfterQueued };

    ~TovraWorkerBase() override;

    // Any thread.
    LoginState loginState() const { return m_loginState.load(); }
    bool isLoggedIn() const { return loginState() == LoggedIn; }
    const QString &threadName() const { return m_threadName; }
    // "Uninitialized", "Logged In", "Logged Out" (translated).
    static QString loginStateText(LoginState state);

    // Service side, once, before the thread runs: names the thread after the worker, moves the
    // worker onto it and lets the thread's end delete the worker.
    void moveToWorkerThread(QThread *thread);
    // moveToWorkerThread, then starts the thread now (StartAtOnce) or leaves that to startThread.
    void startOn(QThread *thread, ThreadStart start = StartAtOnce);
    // Any thread: starts the thread startOn named unless it was started (or the worker stopped)
    // before; a second call does nothing. The service calls it before it hands work over.
    void startThread();
    // Any thread: the thread was started (it may have finished since).
    bool threadStarted() const { return m_started.load(); }
    // Service side, from its destructor: quits the worker's thread and waits for its end (the
    // worker is deleted on the way). Given the worker, the quit is queued behind what was handed
    // to it before, so that work runs and ends instead of being dropped; without one the thread
    // quits at once. The thread must not be the caller's.
    static void stopThread(
        QThread *thread, const char *logName, TovraWorkerBase *drainWorker = nullptr);
    // Service side, from its destructor, once no new work can reach the worker: stopThread for a
    // thread that ran. A thread that never started has no loop to run what waits for the worker
    // or to delete it: the worker is deleted here (dropping what waits) and can no longer start.
    static void stopWorker(
        TovraWorkerBase *worker, QThread *thread, const char *logName, StopOrder order);

signals:
    // Every change of the login state with its reason (1 for a sign-in), on the worker's thread.
    void loginStateReported(TovraWorkerBase::LoginState state, int reason);

protected:
    // threadName: the worker's object name and its thread's.
    TovraWorkerBase(const QString &threadName, SessionHold hold);

    // Worker thread: stores the state, logs it after logName, holds or releases the session and
    // reports the change. False (nothing done) when the state is already this one.
    bool setLoginState(LoginState state, int reason, const char *logName);

    // Aborts a reply whose presented chain the certificate pins refuse (it then finishes with
    // OperationCanceledError) and logs refusalText. True when the chain passed.
    static bool keepPinnedReply(QNetworkReply *reply, const char *refusalText);
    // Applies the handshake policy of the pins to a reply's TLS errors; a refusal is logged after
    // logPrefix (e.g. "MESSAGE SEND: SSL errors ").
    static void applyReplySslPolicy(
        QNetworkReply *reply, const QList<QSslError> &errors, const char *logPrefix);
    // Worker thread, for an object living on it: a deferred delete while the thread's loop runs;
    // from the worker's destructor (the thread's end, whose deferred deletes have begun and take
    // no new ones) at once.
    static void deleteOwnObject(QObject *object);

private:
    void releaseSession();

    const QString m_threadName;
    const SessionHold m_hold;
    // Unique per worker: two services of one kind may live side by side (tests do).
    const QString m_holdKey;
    std::atomic<LoginState> m_loginState { Uninitialized };
    bool m_holding = false; // worker thread (and the destructor, after it)
    QThread *m_thread = nullptr; // set once by startOn, before anyone else sees the worker
    // Set by the one start, or by a stop that finds the thread never started; never cleared.
    std::atomic<bool> m_started { false };
};
