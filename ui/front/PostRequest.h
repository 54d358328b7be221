#pragma once

#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"

#include <QObject>

// Posts a request whose completion comes back queued to the receiver's handler, after which the
// request goes; a request the task service does not take is deleted (nobody would ever answer it).
template <class Context, class Handler>
void postRequest(Context *context, QObject *receiver, Handler handler)
{
    QObject::connect(
        context, &Context::signalRequestCompleted, receiver,
        [handler](Context *done) {
            handler(done);
            done->deleteLater();
        },
        Qt::QueuedConnection);
    if (!runtimePostRequest(context, false, 0)) {
        qCWarning(lcUi) << "request not posted:" << context->typeName();
        delete context;
    }
}
