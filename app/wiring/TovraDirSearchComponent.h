#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraDirSearchService.h"

// Directory search: commands reach it through its service; results through the user list.
class TovraDirSearchComponent : public TovraDirSearchApi
{
public:
    TovraDirSearchService *dirSearchService() override { return &m_service; }

private:
    TovraDirSearchService m_service;
};
