#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace tovratest {

// Qt Test's own logger is not safe against messages from worker threads while it moves from one
// test function (or data row) to the next: it can read the test's name as it is being replaced.
// Tests whose services log from worker threads print messages straight to stderr instead, one
// write per line, in the logger's prefixes. QTest::ignoreMessage no longer sees them.
inline void logWorkerThreadsDirectly()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        const char *prefix = "QDEBUG : ";
        switch (type) {
        case QtDebugMsg:
            break;
        case QtInfoMsg:
            prefix = "QINFO  : ";
            break;
        case QtWarningMsg:
            prefix = "QWARN  : ";
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            prefix = "QSYSTEM: ";
            break;
        }
        const QByteArray line = QByteArray(prefix) + text.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        if (type == QtFatalMsg)
            std::abort();
    });
}

} // namespace tovratest
