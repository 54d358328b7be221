#pragma once

#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"

#include <QMetaType>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <memory>

class TovraDirSearchThread;
namespace TovraCore {
class TovraDirSearch;
}

// The one entry point of directory searches: a command with a text goes, queued, to the worker on
// the thread "TovraDirSearchThread", which has the directory search run it on the search's own
// thread. Results do not come back here: the search hands them to the global user list
// (searchItems). Construct and destroy on the thread that owns it (the GUI thread, where the
// directory search lives); sendCommand may be called from any thread.
class TovraDirSearchService : public QObject
{
    Q_OBJECT
public:
    enum DirSearchCommand : int { CommandSearch = 1, CommandCancel = 2 }; // others are ignored

    // StartOnDemand: the thread starts with the first command or with startThread().
    explicit TovraDirSearchService(QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    // Stops the worker's thread, then the search (cancelled first).
    ~TovraDirSearchService() override;

    // Starts the worker's thread unless it runs; false without a worker.
    bool startThread();
    // False, logged, without a worker.
    bool sendCommand(DirSearchCommand command, const QString &arg);

    TovraServiceState serviceState() const;
    // Lives on the service's thread.
    TovraCore::TovraDirSearch *directorySearch() const { return m_search.get(); }
    // For connections and queued calls only; null after shutdown began.
    TovraDirSearchThread *worker() const;

signals:
    void signalCommand(TovraDirSearchService::DirSearchCommand command, QString guid);

private:
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraServiceState m_state = ServiceUninitialized;
    std::unique_ptr<TovraCore::TovraDirSearch> m_search;
    QThread m_thread;
    TovraDirSearchThread *m_worker = nullptr; // deleted when its thread finishes
};

Q_DECLARE_METATYPE(TovraDirSearchService::DirSearchCommand)
