#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraDirSearchService.h"

// Directory search: commands reach it through its service; results through the user list.
class TovraDirSearchComponent : public TovraDirSearchApi
{
public:
    explicit TovraDirSearchComponent(TovraWorkerBase::ThreadStart start)
        : m_service(nullptr, start)
    { }
    TovraDirSearchService *dirSearchService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }

private:
    TovraDirSearchService m_service;
};
