#include "core/runtime/TovraDispatch.h"

#include <QDebug>

TovraCore::TovraDispatch *tovraDispatch()
{
    static TovraCore::TovraDispatch dispatch;
    return &dispatch;
}

void dispatchMessageExpired(const QString &msgid)
{
    qDebug() << "Expiring" << msgid;
    emit tovraDispatch()->signalMessageExpired(msgid);
}
