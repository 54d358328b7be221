#pragma once

#include "core/store/TovraNotifyList.h"

#include <QObject>

// Connects a list's item announcements to a receiver's handlers, queued. Made under the list's
// lock, right after its snapshot is taken, every later change arrives after the snapshot. The
// receiver's attachment number at connection time travels with each call: one queued before the
// receiver detached or attached elsewhere (which bumps the number) is dropped.
template <class Receiver>
void linkNotifyList(TovraNotifyList *list, Receiver *receiver, const quint64 *attachmentNow,
    void (Receiver::*added)(TovraDBObject *), void (Receiver::*changed)(TovraDBObject *),
    void (Receiver::*deleted)(TovraDBObject *))
{
    const quint64 attachment = *attachmentNow;
    const auto forward
        = [receiver, attachmentNow, attachment](void (Receiver::*handler)(TovraDBObject *)) {
              return [receiver, attachmentNow, attachment, handler](TovraDBObject *item) {
                  if (attachment == *attachmentNow)
                      (receiver->*handler)(item);
              };
          };
    QObject::connect(
        list, &TovraNotifyList::addedItem, receiver, forward(added), Qt::QueuedConnection);
    QObject::connect(
        list, &TovraNotifyList::changedItem, receiver, forward(changed), Qt::QueuedConnection);
    QObject::connect(
        list, &TovraNotifyList::deletedItem, receiver, forward(deleted), Qt::QueuedConnection);
}
