#include "app/wiring/TovraMessageComponent.h"

#include "core/api/TovraSendContext.h"

#include <memory>

QPointer<TovraSendContext> TovraMessageComponent::sendCallControlMessage(TovraSendContext *context,
    const std::function<void()> &onSuccess, const std::function<void()> &onFailure)
{
    if (!context)
        return {};
    QPointer<TovraSendContext> guard(context);
    auto connection = std::make_shared<QMetaObject::Connection>();
    TovraMessageService *service = &m_service;
    // Read where the send ends, then the callback and the deletion are queued to the service's
    // thread together: a deletion of its own would be queued apart, and a waiting loop that runs
    // deferred deletions first would take the context from the callback.
    *connection = QObject::connect(
        context, &TovraSendContext::signalRequestCompleted, context,
        [connection, service, onSuccess, onFailure](TovraSendContext *done) {
            QObject::disconnect(*connection);
            const bool sent = done && done->sendState == TovraSendContext::SendDone;
            const std::function<void()> callback = sent ? onSuccess : onFailure;
            const QPointer<TovraSendContext> ended(done);
            QMetaObject::invokeMethod(
                service,
                [callback, ended] {
                    if (callback)
                        callback();
                    if (ended)
                        ended->deleteLater();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    if (!m_service.queueSend(context, false)) {
        QObject::disconnect(*connection);
        return {};
    }
    return guard;
}
