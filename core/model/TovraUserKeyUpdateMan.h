#pragma once

#include "core/runtime/TovraManager.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

namespace TovraCore {

// The session's queue of pending user-key validation requests, by user id hash, with a worker
// thread of its own. One per signed-in session: made with it, emptied when it closes, deleted
// with it. Any thread.
class TovraUserKeyUpdateMan : public QObject, public TovraManager
{
    Q_OBJECT
public:
    TovraUserKeyUpdateMan();
    ~TovraUserKeyUpdateMan() override;

    // Takes every entry out of the queue and deletes its request (later, on its own thread).
    void clearQueue();
    int pendingCount() const;

private:
    mutable QMutex m_mutex;
    QMap<QString, QPointer<QObject>> m_pending; // guarded by m_mutex
    QThread workerThread;
};

} // namespace TovraCore
