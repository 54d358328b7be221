/*
 * Registers QVideoFrame because queued calls can only carry types the meta-object system knows.
 */
#include "calls/CallQmlTypes.h"

#include "calls/KaloVideoWindow.h"

#include <QQmlEngine>
#include <QVideoFrame>

void registerCallQmlTypes()
{
    qRegisterMetaType<QVideoFrame>();
    qmlRegisterType<KaloVideoWindow>("KaloVideoWindow", 1, 0, "KaloVideoWindow");
}
