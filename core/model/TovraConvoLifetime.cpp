// A conversation's message lifetime and read marks.

#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"

namespace TovraCore {

// Both sides are compared as unsigned, so a negative lifetime becomes a very large one: -1 turns
// into 4294967295.
bool TovraConvo::passesMinimumLifetime(qint32 lifetime)
{
    return quint32(lifetime) >= quint32(kMinimumLifetime);
}

// Takes one message off the unread count without a lock and without going below zero; false means
// there was none to take.
bool TovraConvo::takeUnread()
{
    qint32 current = unreadMessages.load();
    while (current > 0) {
        // A failed exchange reloads current, so the loop tests the fresh count before trying
        // again. If it was 1 and another thread took it, current becomes 0 and the result is
        // false.
        if (unreadMessages.compare_exchange_weak(current, current - 1))
            return true;
    }
    return false;
}

bool TovraConvo::setDestructTime(qint32 lifetime)
{
    if (!passesMinimumLifetime(lifetime))
        return false;
    destructTime = lifetime;
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
    return true;
}

bool TovraConvo::markAllRead()
{
    if (unreadMessages == 0)
        return false;
    lastViewTimestamp = TovraModel::appClockNow();
    lastReadTimestamp = lastInboxTimestamp;
    unreadMessages = 0;
    runtimeMarkReadMessages(this, true);
    return true;
}

bool TovraConvo::markReadUpTo(qint64 position)
{
    if (unreadMessages == 0)
        return false;
    lastViewTimestamp = TovraModel::appClockNow();
    lastReadTimestamp = position;
    runtimeMarkReadMessages(this, true);
    return true;
}

// The read mark moves forward or stays. A newer position recounts the unread messages, an equal
// one can just bring the view time earlier, and an older one changes nothing.
bool TovraConvo::setLastReadTimestamp(qint64 viewTime, qint64 readPosition)
{
    if (readPosition > lastReadTimestamp) {
        lastViewTimestamp = viewTime;
        lastReadTimestamp = readPosition;
        // With the last inbox message at 500, a position of 500 gives 0 without a query, while 400
        // asks the database for the count.
        unreadMessages = readPosition >= lastInboxTimestamp
            ? 0
            : TovraDBAdapter::unreadCount(id, readPosition);
        runtimeMarkReadMessages(this, false);
        return true;
    }
    if (readPosition == lastReadTimestamp) {
        // The earliest view of the same read mark wins, so burn-on-read never starts later.
        if (viewTime <= lastViewTimestamp) {
            lastViewTimestamp = viewTime;
            runtimeMarkReadMessages(this, false);
            return true;
        }
        return false;
    }
    return false;
}

} // namespace TovraCore
