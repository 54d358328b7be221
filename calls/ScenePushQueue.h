#pragma once
// A source scene's packet queue, its publishing flag and its push thread: queued packets are
// handed, in order, to the scene's push function on the thread, which the scene names after itself.

#include "platform/kalo/Kalo.h"

#include <deque>
#include <functional>

class ScenePushQueue
{
public:
    // push: called on the push thread with each packet; the queue releases the packet after.
    ScenePushQueue(const char *threadName, std::function<void(KaloAVPacket *)> push);
    // Ends the thread if it still runs and releases what is queued.
    ~ScenePushQueue();
    ScenePushQueue(const ScenePushQueue &) = delete;
    ScenePushQueue &operator=(const ScenePushQueue &) = delete;

    // Starts the push thread unless it runs; false when it could not be made.
    bool start();
    // Ends the push thread and waits for it; start may follow.
    void stop();
    bool isRunning() const;

    void startPublishing();
    // Also drops the queued packets.
    void stopPublishing();
    bool isPublishing() const;

private:
    static void pushLoop(void *queue);

    const char *const _threadName;
    const std::function<void(KaloAVPacket *)> _push;
    KaloLock *_publishLock;
    bool _publishing = false;
    KaloLock *_queueLock;
    KaloCondition *_queueCondition;
    std::deque<KaloAVPacket *> _packets;
    bool _stopped = true;
    KaloThread *_pushThread = nullptr;
};
