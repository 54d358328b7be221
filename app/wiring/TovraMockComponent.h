/*
 * Holds the mock switchboard service by value and hands out its address, so that pointer is valid
 * only while the component lives; threads start separately through startThreads().
 */
#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraMockService.h"

// The loop-back mock switchboard of the test mode.
class TovraMockComponent : public TovraMockApi
{
public:
    TovraMockComponent(const QString &name, quint16 port, TovraWorkerBase::ThreadStart start)
        : m_service(name, port, nullptr, start)
    { }
    TovraMockService *mockService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }

private:
    TovraMockService m_service;
};
