/*
 * Keeps a single process-wide dispatch object and emits its signal, so the code that expires
 * messages needs no receiver.
 */
#include "core/runtime/TovraDispatch.h"

#include "core/runtime/TovraRuntimeLog.h"

#include <QDebug>

TovraCore::TovraDispatch *tovraDispatch()
{
    static TovraCore::TovraDispatch dispatch;
    return &dispatch;
}

void dispatchMessageExpired(const QString &msgid)
{
    qCDebug(lcRuntime) << "Expiring" << msgid;
    emit tovraDispatch()->signalMessageExpired(msgid);
}
