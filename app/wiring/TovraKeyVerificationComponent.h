#pragma once

#include "core/control/TovraKeyVerificationMgr.h"
#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraMessageService.h"

// The key verification manager on the GUI thread: the third subscriber of the message service.
class TovraKeyVerificationComponent : public TovraKeyVerificationApi
{
public:
    TovraCore::TovraKeyVerificationMgr *keyVerificationMgr() override { return &m_manager; }
    void subscribe(TovraMessageService *message) override
    {
        if (message)
            message->subscriberMgr().addSubscriber(&m_manager);
    }

private:
    TovraCore::TovraKeyVerificationMgr m_manager;
};
