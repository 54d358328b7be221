#pragma once

#include "core/control/TovraOneToOneMgr.h"
#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraMessageService.h"

// The one-to-one manager on the GUI thread, registered with the message service's subscribers.
class TovraOneToOneComponent : public TovraOneToOneApi
{
public:
    TovraCore::TovraOneToOneMgr *oneToOneMgr() override { return &m_manager; }
    void subscribe(TovraMessageService *message) override
    {
        if (message)
            message->subscriberMgr().addSubscriber(&m_manager);
    }

private:
    TovraCore::TovraOneToOneMgr m_manager;
};
