#pragma once

#include "core/transport/TovraDatabaseService.h"

#include <QObject>

class QThread;

// The database service's worker, on the thread "TovraDatabaseThread". Everything reaches it
// queued, so read marks and expiry passes run one at a time, in the order they were asked for.
class TovraDatabaseThread : public QObject
{
    Q_OBJECT
public:
    // Moves itself to thread and connects the service's requests.
    TovraDatabaseThread(QThread *thread, TovraDatabaseService *service);
    ~TovraDatabaseThread() override;

public slots:
    void slotMarkReadMsgs(TovraCore::TovraConvo *convo, bool isLocal);
    void slotMakeRequest(TovraRequestContext *context);
    // currentTime: the app clock's now, in seconds since 1970.
    void slotProcessExpirations(qint64 currentTime);
};
