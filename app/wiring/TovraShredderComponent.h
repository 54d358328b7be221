#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraShredderService.h"

// Shredder: started at sign-in, interrupted at logout.
class TovraShredderComponent : public TovraShredderApi
{
public:
    explicit TovraShredderComponent(int level)
        : m_service(level)
    { }
    TovraShredderService *shredderService() override { return &m_service; }
    bool start() override { return m_service.startShredding(); }
    bool interruptRun() override { return m_service.stopShredding(false); }

private:
    TovraShredderService m_service;
};
