#pragma once
// Helpers of the source scene tests: the names of this process's threads, and a monitor node
// that stands in for the hub's publish node.

#include "platform/kalo/KaloTestMonitor.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// The names of the process's threads (at most 15 characters each, as the system keeps them).
inline QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

inline KaloNode *monitorNode(TestMonitor &monitor)
{
    KaloAVMonitorCallback callback = &TestMonitor::callback;
    void *userData = &monitor;
    const void *properties[] = { "callback", &callback, "userData", &userData, nullptr, nullptr };
    return KaloNodeCreate("PacketMonitor", 0, properties);
}
