#pragma once

#include <QtGlobal>

#include <blockingconcurrentqueue.h>

class QObject;

// A typed event of the runtime queue; a plain value copied into and out of the queue.
struct TovraEvent
{
    enum Type {
        ProbeStart = 1, // start the throughput measurement
        ProbeCount = 2, // count one event
        ProbeReport = 3, // report and wake the waiters of the object (a TovraEventProbe)
        DownloadContext = 4, // release the messages of a message-download context, then the context
        DownloadJob = 5, // release the messages of a download job, then the job
    };
    int type = 0;
    int count = 0;
    int origin = 0; // request type or job number; informational only
    QObject *object = nullptr;
};

using TovraEventQueue = moodycamel::BlockingConcurrentQueue<TovraEvent>;

constexpr size_t kEventQueueCapacity = 5000;
constexpr size_t kEventQueueProducers = 2;
constexpr size_t kEventBulkSize = 5000;
constexpr qint64 kEventWaitMicroseconds = 100000;
