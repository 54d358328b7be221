#pragma once

#include "core/control/TovraMsgSubscriberMgr.h"

#include <QList>
#include <QMutex>
#include <QString>

namespace TovraCore {
class TovraInbox;
class TovraMessage;
} // namespace TovraCore

// The delays of the message pipeline. The defaults are the program's; tests shorten them.
struct TovraMessageTimings
{
    int deferredCheckMs = 2000; // a recovery check after a failure
    int clearJobsMs = 20000; // discard of pending jobs that never reach the head
    int keyTickMs = 60000; // the commit worker's key-replenishing tick
};

// What the message service and its workers share, held by each of them through a shared pointer so
// that no worker needs its service: the download queue with its job numbering and login-download
// mark, the subscriber manager the commit worker feeds and the last login sync's statistics. Any
// thread; the mutex guards the fields below it and is never held across a call into a worker.
class TovraMessageShared
{
public:
    TovraMessageShared() = default;
    ~TovraMessageShared(); // releases the stubs still queued
    TovraMessageShared(const TovraMessageShared &) = delete;
    TovraMessageShared &operator=(const TovraMessageShared &) = delete;

    // Takes the stubs over (held back from saving until committed); the queue's size after.
    int append(const QList<TovraCore::TovraMessage *> &messages);
    // The queued stubs move to the caller; *loginDownload gets the login-download mark.
    QList<TovraCore::TovraMessage *> take(bool *loginDownload);
    int size() const;
    int nextJobNumber();
    void clearLoginDownload();
    bool loginDownload() const;
    // Releases every queued stub and restarts the job numbering.
    void clear();
    // A check's stubs: the new ones are stored (state 0) and queued; with a reason other than 0,
    // once per login-download mark, the stored undownloaded ones too. Takes the stubs over; the
    // queue's size after.
    int acceptCheckResults(const QList<TovraCore::TovraInbox *> &stubs, int reason);

    QString syncStatistics() const;
    void setSyncStatistics(const QString &text);

    // Registration on the GUI thread while the runtime starts; used on the commit worker's thread.
    TovraMsgSubscriberMgr subscribers;

private:
    mutable QMutex m_mutex;
    QList<TovraCore::TovraMessage *> m_queue; // owned until taken
    bool m_loginDownload = false;
    int m_jobNumber = 0;
    QString m_syncText;
};
