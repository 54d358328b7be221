/*
 * Adapts the push channel service to the runtime's interface: the component owns the service and
 * forwards each call to it. Creation, thread start, connection to the message service and login
 * are separate steps, each with its own method, and the component adds no state or checks between
 * them.
 */
#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraSwitchboardService.h"

// The switchboard (push channel) service as the runtime owns it.
class TovraSwitchboardComponent : public TovraSwitchboardApi
{
public:
    explicit TovraSwitchboardComponent(TovraWorkerBase::ThreadStart start)
        : m_service({}, nullptr, start)
    { }
    TovraSwitchboardService *switchboardService() override { return &m_service; }
    void startThreads() override { m_service.startThread(); }
    // Only connects the two services; the thread has its own call, startThreads.
    void start(TovraMessageService *message) override { m_service.connectMessageService(message); }
    bool login(const QString &serverAddress, const QString &userIdHash, const QString &appIdHash,
        const QString &authToken, const QString &networkId, bool relogin) override
    {
        return m_service.login(serverAddress, userIdHash, appIdHash, authToken, networkId, relogin);
    }
    bool logout() override { return m_service.logout(); }
    bool reportDeviceSync(const QString &vGroupId, qint64 lastViewTime, qint64 lastReadTime,
        const QString &label) override
    {
        return m_service.reportDeviceSync(vGroupId, lastViewTime, lastReadTime, label);
    }
    // Ready means logged in, not merely that the thread is running.
    bool ready() override { return m_service.isLoggedIn(); }

private:
    TovraSwitchboardService m_service;
};
