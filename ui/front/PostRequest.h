#pragma once

#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"

#include <QObject>

// Posts a request whose completion comes back queued to the receiver's handler, after which the
// request goes; a request the task service does not take is deleted (nobody would ever answer it)
// and false comes back, for a caller that must tell someone. A receiver destroyed before its
// handler ran hands the request over: it goes once its run has ended.
template <class Context, class Handler>
bool postRequest(Context *context, QObject *receiver, Handler handler)
{
    deliverCompletion(context, receiver, [handler](Context *done) {
        handler(done);
        done->deleteLater();
    });
    if (!runtimePostRequest(context, false, 0)) {
        qCWarning(lcUi) << "request not posted:" << context->typeName();
        delete context;
        return false;
    }
    return true;
}

// Posts a request nobody waits for: the task service deletes it when it is done, a refused one
// goes here. False when refused.
inline bool postAndForget(TovraRequestContext *context)
{
    if (!context)
        return false;
    if (runtimePostRequest(context, true, 0))
        return true;
    qCWarning(lcUi) << "request not posted:" << context->typeName();
    delete context;
    return false;
}
