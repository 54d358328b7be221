#pragma once

#include "core/api/TovraRequestContext.h"

#include <QObject>

// Delivers a caller-owned context's completion to the receiver's handler (queued unless asked
// otherwise), which then owns the context and disposes of it. A receiver destroyed before its
// handler ran hands the context over instead: it deletes itself once its run has ended, so nothing
// is left behind at teardown. Receiver's thread, before posting.
template <class Context, class Handler>
void deliverCompletion(Context *context, QObject *receiver, Handler handler,
    Qt::ConnectionType type = Qt::QueuedConnection)
{
    context->handOverWhenDestroyed(receiver);
    QObject::connect(
        context, &Context::signalRequestCompleted, receiver,
        [handler](Context *done) {
            done->keepOwnership();
            handler(done);
        },
        type);
}
