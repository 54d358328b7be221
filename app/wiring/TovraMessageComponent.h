#pragma once

#include "core/runtime/TovraRuntimeHost.h"
#include "core/transport/MessageComposer.h"
#include "core/transport/TovraMessageService.h"

// The message service as the runtime owns it.
class TovraMessageComponent : public TovraMessageApi
{
public:
    explicit TovraMessageComponent(TovraWorkerBase::ThreadStart start)
        : m_service(TovraMessageTimings(), nullptr, start)
    { }
    TovraMessageService *messageService() override { return &m_service; }
    void startThreads() override { m_service.startThreads(); }
    MessageComposer *messageComposer() override { return &m_composer; }
    bool login() override { return m_service.login(); }
    bool logout(int statusReason) override { return m_service.logout(statusReason); }
    bool resetNetwork() override { return m_service.resetNetwork(); }
    bool messageCheck(int appState) override { return m_service.requestCheck(appState); }
    bool commitMessage(
        int appState, TovraCore::TovraInbox *inbox, TovraUserValidateUpdate *validation) override
    {
        return m_service.commitMessage(appState, inbox, validation);
    }
    int downloadMessages(const QList<TovraCore::TovraMessage *> &messages) override
    {
        return m_service.queueDownload(messages);
    }
    bool sendMessage(TovraSendContext *context, bool deleteWhenDone) override
    {
        return m_service.queueSend(context, deleteWhenDone);
    }
    // Exactly one of the callbacks runs, on the service's (GUI) thread, when the send ends; the
    // context is deleted after it, so that the callback can still read the send's record.
    QPointer<TovraSendContext> sendCallControlMessage(TovraSendContext *context,
        const std::function<void()> &onSuccess, const std::function<void()> &onFailure) override;
    bool dispatchToSubscribers(TovraCore::TovraMessage *message) override
    {
        return m_service.dispatchToSubscribers(message);
    }

private:
    TovraMessageService m_service;
    // Declared after the service, so destroyed before it: it queues on the service.
    MessageComposer m_composer { &m_service };
};
