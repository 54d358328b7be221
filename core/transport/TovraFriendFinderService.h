#pragma once

#include "core/transport/TovraBackgroundService.h"
#include "core/transport/TovraFriendFinderThread.h"

// The friend finder: when the user turns contact discovery on, its worker asks the server which
// address-book phone numbers belong to users of the messenger. Construct and destroy on the GUI
// thread; the forwarders may be called from any thread.
class TovraFriendFinderService : public TovraBackgroundService
{
    Q_OBJECT
public:
    static constexpr int kScanCap = 200; // phone numbers per scan

    // StartOnDemand: the thread starts with the first startScan or with startThread().
    explicit TovraFriendFinderService(int scanCap = kScanCap, QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    ~TovraFriendFinderService() override;

    // For connections and the cross-thread operations only; null once shutdown began.
    TovraFriendFinderThread *worker() const;

    bool startScan();
    bool stopScan();
};
