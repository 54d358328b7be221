/*
 * Holds the database service by value and passes the runtime's calls straight to it, handing back
 * the service's own answers.
 */
#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraDatabaseService.h"

// Database work: read marks and the expiry pass the session's clock drives.
class TovraDatabaseComponent : public TovraDatabaseApi
{
public:
    explicit TovraDatabaseComponent(TovraWorkerBase::ThreadStart start)
        : m_service(nullptr, start)
    { }
    // Points at the member below, so it must not be used or deleted once this component is gone.
    TovraDatabaseService *databaseService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }
    bool markReadMessages(TovraCore::TovraConvo *convo, bool local) override
    {
        return m_service.markReadMsgs(convo, local);
    }
    bool connectClock(TovraAppClockWorker *clockWorker) override
    {
        return m_service.connectAppClock(clockWorker);
    }

private:
    TovraDatabaseService m_service;
};
