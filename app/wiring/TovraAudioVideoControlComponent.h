#pragma once

#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/TovraMessageService.h"

#include <QScopedPointer>

// The call-control manager, the last subscriber of the message service. Send completions and the
// conferencing client's reports may still be queued for it when the runtime ends, so it goes by
// deleteLater. The conferencing client's session interface is handed to it separately.
class TovraAudioVideoControlComponent : public TovraAudioVideoControlApi
{
public:
    TovraAudioVideoControlComponent()
        : m_manager(new TovraCore::TovraAudioVideoControlMgr)
    { }
    TovraCore::TovraAudioVideoControlMgr *audioVideoControlMgr() override
    {
        return m_manager.data();
    }
    void subscribe(TovraMessageService *message) override
    {
        if (message)
            message->subscriberMgr().addSubscriber(m_manager.data());
    }

private:
    QScopedPointer<TovraCore::TovraAudioVideoControlMgr, QScopedPointerDeleteLater> m_manager;
};
