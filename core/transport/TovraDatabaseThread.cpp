#include "core/transport/TovraDatabaseThread.h"

#include "core/api/TovraRequestContext.h"
#include "core/model/TovraConvo.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TovraDatabaseService.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QTimer>

using TovraCore::TovraConvo;

TovraDatabaseThread::TovraDatabaseThread()
    : TovraWorkerBase(QStringLiteral("TovraDatabaseThread"), NoSessionHold)
{ }

TovraDatabaseThread::~TovraDatabaseThread()
{
    qCDebug(lcTransport) << "DATABASE THREAD: Worker Destroyed.";
}

void TovraDatabaseThread::slotMarkReadMsgs(TovraConvo *convo, bool isLocal)
{
    if (convo)
        convo->markReadMessages(isLocal);
}

void TovraDatabaseThread::slotMakeRequest(TovraRequestContext *context)
{
    if (!context)
        return;
    if (context->delayMs > 0) {
        // The timer belongs to the context's thread and dies with the context.
        QTimer::singleShot(
            context->delayMs, context, &TovraRequestContext::slotProcessDeferredTask);
        return;
    }
    // No delay: posted now (with its auto-delete flag), or ended as not posted when there is no
    // task service, so that a waiting receiver still hears of it.
    context->slotProcessDeferredTask();
}

void TovraDatabaseThread::slotProcessExpirations(qint64 currentTime)
{
    TovraConvoList *list = getConvoList();
    const QStringList keys = list->getKeys();
    for (const QString &key : keys) {
        // Looked up again: the conversation may have left the list since the snapshot.
        auto *convo = static_cast<TovraConvo *>(list->findItem(key));
        if (!convo)
            continue;
        if (currentTime >= qint64(convo->nextCleanupTime.load()))
            convo->processExpirations();
    }
}
