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

// Every committed message passes through here before it is stored: the acceptance check (rooms
// left or deleted, membership, moderators, rooms not yet synchronised), the conversation it
// starts or is folded into, a recovery request for a room this device cannot account for, the
// subscribers for every message that is not text, and what is never kept. Held by the message
// service; the subscribers are not owned. Registration happens on the GUI thread while the runtime
// starts; processMessage runs on the commit worker's thread, one message at a time.
class TovraMsgSubscriberMgr
{
public:
    // What the acceptance check found besides its verdict.
    struct Screening
    {
        bool needsRecovery = false; // a room or group this device holds no state of
        bool verificationFromNonMember = false;
    };

    void addSubscriber(TovraMsgSubscriber *subscriber);
    // Forgets the subscribers (they are not deleted).
    void clear();
    int subscriberCount() const;

    // The room manager's tombstones and recovery requests; without one no room is tombstoned and
    // no recovery is asked for. A registered subscriber that is a gate is used when none is set.
    void setRoomGate(TovraRoomGate *gate);

    // Screens, dispatches and finishes one committed message. Always true.
    bool processMessage(TovraCore::TovraMessage *message);

    // False for a refused message, which is then taken out of its conversation and the database
    // together with its synced outgoing copy.
    bool screenMessage(TovraCore::TovraMessage *message, Screening *screening);
    bool isMessageAllowed(TovraCore::TovraMessage *message, Screening *screening);
    // Creates or updates the conversation and offers the message to the subscribers.
    bool dispatchMessage(TovraCore::TovraMessage *message, const Screening &screening);
    // Drops what is never kept: the inbox copy of an own message, recovery requests and
    // responses, refused messages. Always true.
    bool finishMessage(TovraCore::TovraMessage *message);

    // 1 room ("S"), 2 group ("G"), otherwise 0 one-to-one.
    static int convoTypeFromVGroupId(const QString &vGroupId);

private:
    TovraRoomGate *roomGate() const;

    mutable QMutex m_mutex; // registration and dispatch may run on different threads
    QList<TovraMsgSubscriber *> m_subscribers;
    TovraRoomGate *m_roomGate = nullptr;
};
