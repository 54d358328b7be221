#pragma once

#include "core/api/TovraWorkerBase.h"
#include "core/transport/TovraDatabaseService.h"

// The database service's worker, on the thread "TovraDatabaseThread". Everything reaches it
// queued, so read marks and expiry passes run one at a time, in the order they were asked for.
class TovraDatabaseThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    TovraDatabaseThread();
    ~TovraDatabaseThread() override;

public slots:
    void slotMarkReadMsgs(TovraCore::TovraConvo *convo, bool isLocal);
    void slotMakeRequest(TovraRequestContext *context);
    // currentTime: the app clock's now, in seconds since 1970.
    void slotProcessExpirations(qint64 currentTime);
};
