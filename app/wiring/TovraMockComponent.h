#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraMockService.h"

// The loop-back mock switchboard of the test mode.
class TovraMockComponent : public TovraMockApi
{
public:
    TovraMockComponent(const QString &name, quint16 port)
        : m_service(name, port)
    { }
    TovraMockService *mockService() override { return &m_service; }

private:
    TovraMockService m_service;
};
