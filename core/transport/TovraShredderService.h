#pragma once

#include "core/transport/TovraBackgroundService.h"
#include "core/transport/TovraShredderThread.h"

// The shredder: while a user is signed in, its worker slowly overwrites the free space that deleted
// attachments leave (filler files of zero bytes in the "shredder" folder, deleted every ten) and
// removes attachment files that no stored message names. Construct and destroy on the GUI thread;
// the forwarders may be called from any thread.
class TovraShredderService : public TovraBackgroundService
{
    Q_OBJECT
public:
    // StartOnDemand: the thread starts with the first startShredding or with startThread().
    explicit TovraShredderService(int level,
        const TovraShredderLimits &limits = TovraShredderLimits(), QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    // Stops a running pass or super-shred, then the thread (waiting without a time limit).
    ~TovraShredderService() override;

    // For connections and the cross-thread operations only; null once shutdown began.
    TovraShredderThread *worker() const;

    bool startShredding();
    bool stopShredding(bool restartAfter);
};
