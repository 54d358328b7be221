#include "core/control/TovraMsgSubscriberMgr.h"

#include "core/control/TovraControlLog.h"
#include "core/control/TovraMsgSubscriber.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"

#include <QDebug>
#include <QMutexLocker>

using TovraCore::TovraMessage;

void TovraMsgSubscriberMgr::addSubscriber(TovraMsgSubscriber *subscriber)
{
    if (!subscriber)
        return;
    QMutexLocker locker(&m_mutex);
    m_subscribers.append(subscriber);
}

void TovraMsgSubscriberMgr::clear()
{
    QMutexLocker locker(&m_mutex);
    m_subscribers.clear();
}

int TovraMsgSubscriberMgr::subscriberCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_subscribers.size();
}

void TovraMsgSubscriberMgr::setRoomGate(TovraRoomGate *gate)
{
    QMutexLocker locker(&m_mutex);
    m_roomGate = gate;
}

TovraRoomGate *TovraMsgSubscriberMgr::roomGate() const
{
    QMutexLocker locker(&m_mutex);
    if (m_roomGate)
        return m_roomGate;
    for (TovraMsgSubscriber *subscriber : m_subscribers) {
        if (auto *gate = dynamic_cast<TovraRoomGate *>(subscriber))
            return gate;
    }
    return nullptr;
}

int TovraMsgSubscriberMgr::convoTypeFromVGroupId(const QString &vGroupId)
{
    if (vGroupId.startsWith(QLatin1Char('S')))
        return 1;
    if (vGroupId.startsWith(QLatin1Char('G')))
        return 2;
    return 0;
}

bool TovraMsgSubscriberMgr::processMessage(TovraMessage *message)
{
    if (!message || message->deleted)
        return true;
    const qint32 messageClass = message->msgClass == TovraMessage::ClassUnsupported
        ? TovraMessage::messageClassForType(message->type)
        : message->msgClass;
    if (messageClass == TovraMessage::ClassText)
        return true;
    QList<TovraMsgSubscriber *> subscribers;
    {
        QMutexLocker locker(&m_mutex);
        subscribers = m_subscribers; // a subscriber may register another while it runs
    }
    const int convoType = convoTypeFromVGroupId(message->vGroupID);
    // The inbox copy of a message another device of this account sent.
    const bool sentBySelf = message->isInbox() && message->synced;
    for (TovraMsgSubscriber *subscriber : qAsConst(subscribers)) {
        if (!subscriber->acceptsMessage(convoType, message->type, sentBySelf))
            continue;
        if (!subscriber->onRecv(message))
            qCDebug(lcControl, "MESSAGE COMMIT: Failure dispatching inbox to subscriber.");
    }
    return true;
}
