/*
 * Hands queued packets, oldest first, to the push callback on a thread of its own. _queueLock
 * guards the packets, the stop flag and the thread handle, and _publishLock guards _publishing;
 * where both are taken, _publishLock comes first. The queue owns its packets: each is released
 * after its push, by stopPublishing or by the destructor.
 */
#include "calls/ScenePushQueue.h"

#include "calls/KaloLockHolder.h"

ScenePushQueue::ScenePushQueue(const char *threadName, std::function<void(KaloAVPacket *)> push)
    : _threadName(threadName)
    , _push(std::move(push))
    , _publishLock(KaloLockCreate())
    , _queueLock(KaloLockCreate())
    , _queueCondition(KaloConditionCreate())
{ }

ScenePushQueue::~ScenePushQueue()
{
    stop();
    for (KaloAVPacket *packet : _packets)
        KaloAVPacketRelease(packet);
    _packets.clear();
    KaloConditionDestroy(_queueCondition);
    KaloLockDestroy(_queueLock);
    KaloLockDestroy(_publishLock);
}

bool ScenePushQueue::start()
{
    KaloLockHolder queue(_queueLock);
    if (_pushThread)
        return true;
    _stopped = false;
    _pushThread = KaloThreadCreate(&ScenePushQueue::pushLoop, this, 0, _threadName);
    if (!_pushThread)
        _stopped = true;
    return _pushThread != nullptr;
}

void ScenePushQueue::stop()
{
    KaloThread *thread = nullptr;
    {
        KaloLockHolder queue(_queueLock);
        if (!_pushThread)
            return;
        _stopped = true;
        KaloConditionWakeOne(_queueCondition);
        thread = _pushThread;
        _pushThread = nullptr;
    }
    // Joined outside the lock, which the loop needs to see _stopped. The push callback must not
    // call stop, as the thread would wait for itself.
    KaloThreadJoin(thread);
}

bool ScenePushQueue::isRunning() const
{
    KaloLockHolder queue(_queueLock);
    return _pushThread != nullptr;
}

void ScenePushQueue::startPublishing()
{
    KaloLockHolder guard(_publishLock);
    _publishing = true;
}

void ScenePushQueue::stopPublishing()
{
    KaloLockHolder guard(_publishLock);
    _publishing = false;
    // A packet that pushLoop has already taken is no longer in _packets and is still pushed.
    KaloLockHolder queue(_queueLock);
    for (KaloAVPacket *packet : _packets)
        KaloAVPacketRelease(packet);
    _packets.clear();
    KaloConditionWakeOne(_queueCondition);
}

bool ScenePushQueue::isPublishing() const
{
    KaloLockHolder guard(_publishLock);
    return _publishing;
}

void ScenePushQueue::pushLoop(void *argument)
{
    auto *self = static_cast<ScenePushQueue *>(argument);
    for (;;) {
        KaloLockHolder queue(self->_queueLock);
        while (self->_packets.empty() && !self->_stopped)
            KaloConditionWait(self->_queueCondition, self->_queueLock, -1);
        // Stopping wins over waiting packets; they stay queued for a later start or the
        // destructor.
        if (self->_stopped)
            return;
        KaloAVPacket *packet = self->_packets.front();
        self->_packets.pop_front();
        // Unlocked so that a slow push does not hold up the other methods.
        queue.unlock();
        self->_push(packet);
        KaloAVPacketRelease(packet);
    }
}
