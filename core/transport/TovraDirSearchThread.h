#pragma once

#include "core/api/TovraWorkerBase.h"
#include "core/transport/TovraDirSearchService.h"

#include <QString>

namespace TovraCore {
class TovraDirSearch;
}

// The directory search service's worker, on the thread "TovraDirSearchThread". It runs each
// command by queuing the search or cancel to the directory search's own thread, so that the search
// objects are only ever used there.
class TovraDirSearchThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    // search outlives the worker.
    explicit TovraDirSearchThread(TovraCore::TovraDirSearch *search);
    ~TovraDirSearchThread() override;

public slots:
    void slotCommand(TovraDirSearchService::DirSearchCommand command, const QString &arg);

private:
    TovraCore::TovraDirSearch *m_search; // not owned
};
