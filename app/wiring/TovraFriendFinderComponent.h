#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraFriendFinderService.h"

// Friend finder: a scan starts when contact discovery is turned on; interrupting stops its posting.
class TovraFriendFinderComponent : public TovraFriendFinderApi
{
public:
    explicit TovraFriendFinderComponent(TovraWorkerBase::ThreadStart start)
        : m_service(TovraFriendFinderService::kScanCap, nullptr, start)
    { }
    TovraFriendFinderService *friendFinderService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }
    bool start() override { return m_service.startScan(); }
    bool interruptRun() override { return m_service.stopScan(); }

private:
    TovraFriendFinderService m_service;
};
