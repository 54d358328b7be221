#include "core/runtime/TovraMessageSink.h"

void tovraDiscardMessage(QtMsgType, const QMessageLogContext &, const QString &)
{ }

void installEmptyMessageHandler()
{
    qInstallMessageHandler(tovraDiscardMessage);
}
