#pragma once

#include <QList>
#include <QMutex>
#include <QString>

class TovraMsgSubscriber;
namespace TovraCore {
class TovraConvo;
class TovraMessage;
} // namespace TovraCore

// What the dispatcher needs from the room manager: the rooms this account left or that were
// deleted, and the request that asks the other members for a room's state. Called on the commit
// worker's thread. The room manager implements it; the dispatcher finds it among its subscribers.
class TovraRoomGate
{
public:
    virtual ~TovraRoomGate() = default;
    virtual bool isTombstoned(const QString &vGroupID) = 0;
    virtual void sendRecoveryRequest(TovraCore::TovraConvo *convo, const QString &refId) = 0;
};

// The ordered list of subscribers that committed messages are offered to. Held by the message
// service; the subscribers are not owned. Registration happens on the GUI thread while the runtime
// starts; processMessage runs on the commit worker's thread.
class TovraMsgSubscriberMgr
{
public:
    void addSubscriber(TovraMsgSubscriber *subscriber);
    // Forgets the subscribers (they are not deleted).
    void clear();
    int subscriberCount() const;

    // The room manager's tombstones and recovery requests; without one no room is tombstoned and
    // no recovery is asked for. A registered subscriber that is a gate is used when none is set.
    void setRoomGate(TovraRoomGate *gate);

    // Offers a message that is not plain text to every subscriber that accepts it, in
    // registration order. Always true.
    bool processMessage(TovraCore::TovraMessage *message);

    // 1 room ("S"), 2 group ("G"), otherwise 0 one-to-one.
    static int convoTypeFromVGroupId(const QString &vGroupId);

private:
    TovraRoomGate *roomGate() const;

    mutable QMutex m_mutex; // registration and dispatch may run on different threads
    QList<TovraMsgSubscriber *> m_subscribers;
    TovraRoomGate *m_roomGate = nullptr;
};
