/*
 * Adapts the task service to the runtime's interface: the component owns the service, and
 * requests, jobs, login state and backup holds pass straight through. The boolean results are the
 * service's own answers, so callers should check them as if they had called it directly.
 */
#pragma once

#include "core/api/TovraTaskService.h"
#include "core/runtime/TovraRuntimeHost.h"

// The task service as the runtime owns it.
class TovraTaskComponent : public TovraTaskApi
{
public:
    explicit TovraTaskComponent(TovraWorkerBase::ThreadStart start)
        : m_service(nullptr, start)
    { }
    TovraTaskService *taskService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }
    // Nothing to do at this step: the thread is started by startThreads, and no other service
    // needs connecting here.
    void start() override { }
    bool postRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs) override
    {
        return m_service.postRequest(context, deleteWhenDone, delayMs);
    }
    bool postJob(TovraJobContext *job, bool deleteWhenDone) override
    {
        return m_service.postJob(job, deleteWhenDone);
    }
    bool login() override { return m_service.login(); }
    bool signalLogout() override { return m_service.logout(); }
    bool resetNetwork() override { return m_service.requestNetworkReset(); }
    bool setContactBackupHold(bool hold) override { return m_service.setContactBackupHold(hold); }
    bool setConvoBackupHold(bool hold) override { return m_service.setConvoBackupHold(hold); }

private:
    TovraTaskService m_service;
};
