#pragma once

#include <QList>
#include <QMutex>
#include <QString>

class TovraMsgSubscriber;
namespace TovraCore {
class TovraMessage;
}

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

    // Offers a message that is not plain text to every subscriber that accepts it, in
    // registration order. Always true.
    bool processMessage(TovraCore::TovraMessage *message);

    // 1 room ("S"), 2 group ("G"), otherwise 0 one-to-one.
    static int convoTypeFromVGroupId(const QString &vGroupId);

private:
    mutable QMutex m_mutex; // registration and dispatch may run on different threads
    QList<TovraMsgSubscriber *> m_subscribers;
};
