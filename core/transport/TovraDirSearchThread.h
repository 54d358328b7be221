#pragma once

#include "core/transport/TovraDirSearchService.h"

#include <QObject>
#include <QString>

class QThread;
namespace TovraCore {
class TovraDirSearch;
}

// The directory search service's worker, on the thread "TovraDirSearchThread". It runs each
// command by queuing the search or cancel to the directory search's own thread, so that the search
// objects are only ever used there.
class TovraDirSearchThread : public QObject
{
    Q_OBJECT
public:
    // Moves itself to thread and connects the service's commands; search outlives the worker.
    TovraDirSearchThread(
        QThread *thread, TovraDirSearchService *service, TovraCore::TovraDirSearch *search);
    ~TovraDirSearchThread() override;

public slots:
    void slotCommand(TovraDirSearchService::DirSearchCommand command, const QString &arg);

private:
    TovraCore::TovraDirSearch *m_search; // not owned
};
