#pragma once

#include "core/api/TovraRequestContext.h"
#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"
#include "core/model/TovraConvo.h"

#include <QObject>
#include <QReadWriteLock>
#include <QThread>

class TovraAppClockWorker;
class TovraDatabaseThread;

// Work on the stored conversations away from the GUI thread, on the thread "TovraDatabaseThread":
// read marks applied to a conversation's messages, and on every tick of the session's app clock
// the expired messages of each conversation whose next expiry time has come. It also hands request
// contexts to the task service after a delay. Must exist before a session starts: the session's
// clock connects to it. Construct and destroy on the thread that owns it (the GUI thread); the
// other operations may be called from any thread.
class TovraDatabaseService : public QObject
{
    Q_OBJECT
public:
    // StartOnDemand: the thread starts with the first read mark, request or connected clock (a
    // session's clock ticks from then on), or with startThread().
    explicit TovraDatabaseService(QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    ~TovraDatabaseService() override;

    // Starts the worker's thread unless it runs; false without a worker.
    bool startThread();
    // isLocal: the user read the conversation on this device (the unread count drops with the
    // marked messages); false for a read mark reported by another device of the account. A null
    // conversation is ignored. False without a worker.
    bool markReadMsgs(TovraCore::TovraConvo *convo, bool isLocal);
    // Connects the clock's runConvoCleaner to the worker's expiry pass; false without a worker or
    // clock.
    bool connectAppClock(TovraAppClockWorker *worker);
    // Posts the context to the task service after delayMs (a negative value keeps the context's
    // own delay; 0 posts at once). Deleting the context before then cancels it. False, the caller
    // keeping the context, when it is null or there is no worker.
    bool makeRequest(TovraRequestContext *context, bool autoDelete, int delayMs);

    TovraServiceState serviceState() const;
    // For connections and queued calls only; null after shutdown began.
    TovraDatabaseThread *worker() const;

signals:
    void signalMarkReadMsgs(TovraCore::TovraConvo *convo, bool isLocal);
    void signalMakeRequest(TovraRequestContext *context);

private:
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraServiceState m_state = ServiceUninitialized;
    QThread m_thread;
    TovraDatabaseThread *m_worker = nullptr; // deleted when its thread finishes
};

Q_DECLARE_METATYPE(TovraCore::TovraConvo *)
