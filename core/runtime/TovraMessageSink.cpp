#include "core/runtime/TovraMessageSink.h"

#include <cstdio>

void tovraDiscardMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Qt aborts right after a fatal message: without its text the process would end without a
    // word. Nothing else is shown or stored.
    if (type != QtFatalMsg)
        return;
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void installEmptyMessageHandler()
{
    qInstallMessageHandler(tovraDiscardMessage);
}
