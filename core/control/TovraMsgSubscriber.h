#pragma once

#include <QObject>
#include <QString>

namespace TovraCore {
class TovraMessage;
}

// A manager that acts on committed messages that are not plain text (rooms, one-to-one control,
// key verification, calls). It registers with the message service's subscriber manager and is
// called on the commit worker's thread, one message at a time, in commit order.
class TovraMsgSubscriber : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() { }
    // convoType: 0 one-to-one, 1 room, 2 group, taken from the conversation id.
    virtual bool acceptsMessage(int convoType, int msgType, bool sentBySelf) = 0;
    // False: the subscriber failed on this message (logged; the others are still asked).
    virtual bool onRecv(TovraCore::TovraMessage *message) = 0;

signals:
    void signalError(const QString &errorMsg);
    void signalCreationFailure(const QString &errorMsg);
};
