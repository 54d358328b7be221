/*
 * Adapts the shredder service to the runtime's interface by owning it and forwarding each call.
 * Starting the worker thread and starting a shredding run are separate steps, startThreads and
 * start.
 */
#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraShredderService.h"

// Shredder: started at sign-in, interrupted at logout.
class TovraShredderComponent : public TovraShredderApi
{
public:
    TovraShredderComponent(int level, TovraWorkerBase::ThreadStart start)
        : m_service(level, TovraShredderLimits(), nullptr, start)
    { }
    // Still owned by the component; do not delete it.
    TovraShredderService *shredderService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }
    bool start() override { return m_service.startShredding(); }
    bool interruptRun() override { return m_service.stopShredding(false); }

private:
    TovraShredderService m_service;
};
