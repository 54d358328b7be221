#pragma once

#include "core/control/TovraSecureRoomMgr.h"
#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraMessageService.h"

#include <QPointer>

// The secure room manager: the first subscriber of the message service. Its recovery answers wait
// for the end of the sign-in download; its tombstones come back when the message service signs in
// (the account's database is open by then).
class TovraSecureRoomComponent : public TovraSecureRoomApi
{
public:
    TovraCore::TovraSecureRoomMgr *secureRoomMgr() override { return &m_manager; }
    void subscribe(TovraMessageService *message) override
    {
        if (!message)
            return;
        m_message = message;
        message->subscriberMgr().addSubscriber(&m_manager);
    }
    void start() override
    {
        if (m_message) {
            QObject::connect(m_message, &TovraMessageService::signalDownloadAtLoginEnd, &m_manager,
                &TovraCore::TovraSecureRoomMgr::processQueuedRecoveryRequests);
            QObject::connect(m_message, &TovraMessageService::signalLogin, &m_manager,
                &TovraCore::TovraSecureRoomMgr::reloadTombstones);
        }
        m_manager.start();
    }
    void deferRecoveryRequests() override { m_manager.deferRecoveryRequests(); }

private:
    TovraCore::TovraSecureRoomMgr m_manager;
    QPointer<TovraMessageService> m_message;
};
