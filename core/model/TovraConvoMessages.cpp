// A conversation's messages: loading them, folding new ones in, marking them read and expiring
// them.

#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoRow.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDispatch.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace TovraCore {

namespace {

constexpr qint32 kCallStatusStart = 0;
constexpr qint32 kCallStatusCompleted = 1;
constexpr qint32 kCallStatusSilentRing = 4;

// The status of the call control message carried by a call message's body: START for a call
// start, the summary's status (COMPLETED when absent), the silent-ring value; -1 when the body
// holds no call message.
qint32 callStatus(const TovraMessage *message)
{
    MessageBody parsed;
    const MessageBody *body = message->messageBody();
    if (!body || !body->has_callmessage()) {
        if (!TovraWire::fromByteArray(message->bodyData, &parsed) || !parsed.has_callmessage())
            return -1;
        body = &parsed;
    }
    const MessageBody_CallMessage &call = body->callmessage();
    switch (call.content_case()) {
    case MessageBody_CallMessage::kStartInfo:
        return kCallStatusStart;
    case MessageBody_CallMessage::kSummary:
        return call.summary().has_status() ? qint32(call.summary().status()) : kCallStatusCompleted;
    case MessageBody_CallMessage::kSyncCall:
        return kCallStatusSilentRing;
    default:
        return -1;
    }
}

// A file message whose first file is a screenshot notice.
bool isScreenshotNotice(const TovraMessage *message)
{
    return message->type == TovraMessage::TypeFile && !message->files.isEmpty()
        && message->files.first().metadata.isScreenshot;
}

// Process-wide: one conversation's expiry at a time.
QSemaphore &expirySemaphore()
{
    static QSemaphore semaphore(1);
    return semaphore;
}

} // namespace

void TovraConvo::updateFromMessage(TovraMessage *message)
{
    if (!message)
        return;
    shouldDisplayInConvoList = true;
    // A message of another stored conversation is that conversation's to fold in.
    if (message->convo && message->convo != this && message->convo->id != -1)
        return;
    if (!message->convo)
        message->setConvo(this);

    const qint64 t = message->position();
    const qint32 c = message->msgClass == TovraMessage::ClassUnsupported
        ? TovraMessage::messageClassForType(message->type)
        : message->msgClass;
    bool changed = false;
    if (t >= lastTimestamp) {
        lastTimestamp = t;
        changed = true;
    }
    if (c != TovraMessage::ClassControl && t >= lastSortingTimestamp) {
        lastSortingTimestamp = t;
        changed = true;
    }

    if (message->isInbox()) {
        if (c == TovraMessage::ClassControl)
            message->markRead(message->timestamp);
        if (t >= lastInboxTimestamp) {
            lastInboxTimestamp = t;
            lastUser = message->getSenderUser();
            changed = true;
        }
        message->reapplyRead();
        if (c != TovraMessage::ClassControl) {
            changed = true;
            if (t > lastReadTimestamp && !message->isRead) {
                if (c != TovraMessage::ClassCall || callStatus(message) == kCallStatusStart)
                    addUnread();
            } else if (t <= lastReadTimestamp && !message->isRead) {
                // Before the read mark: read at the time the user read.
                message->markRead(qint32(lastViewTimestamp));
            }
        }
        if (message->type == TovraMessage::TypeText || message->type == TovraMessage::TypeFile) {
            const qint32 maximum = TovraModel::maxMessageTTL();
            if (maximum > 0 && (message->ttl == 0 || message->ttl > maximum))
                message->setDestructTime(qint32(TovraModel::appClockNow() + maximum));
        }
    } else {
        const bool settingsMessage = message->type == TovraMessage::TypeText
            || (message->type == TovraMessage::TypeFile && !isScreenshotNotice(message));
        // Rooms keep their settings: only the room control logic changes them.
        if ((convoType == OneToOne || convoType == Group) && settingsMessage) {
            if (passesMinimumLifetime(message->ttl)) {
                destructTime = message->ttl;
                dirty = true;
                Save();
                getConvoList()->emitChangedItem(this);
            }
            if (message->bor != bor) {
                bor = message->bor;
                dirty = true;
                Save();
                getConvoList()->emitChangedItem(this);
            }
            changed = true;
        }
        message->markRead(message->timestamp);
    }

    message->dirty = true;
    message->Save();
    messageList.addItem(message->getMsgID(), message);
    const qint32 cleanup = message->getCleanupTime();
    qint32 current = nextCleanupTime.load();
    while (cleanup > 0 && cleanup < current
        && !nextCleanupTime.compare_exchange_weak(current, cleanup)) { }
    if (changed) {
        dirty = true;
        Save();
        getConvoList()->emitChangedItem(this);
    }
}

void TovraConvo::markReadMessages(bool local)
{
    QList<TovraMessage *> marked;
    const QStringList keys = messageList.getKeys();
    for (const QString &key : keys) {
        TovraMessage *message = findMessage(key);
        if (!message || !message->isInbox() || message->isRead
            || message->position() > lastReadTimestamp)
            continue;
        // The read data of the whole set is written below in one transaction.
        message->saveEnabled = false;
        message->markRead(qint32(lastViewTimestamp));
        message->saveEnabled = true;
        marked.append(message);
        if (local)
            takeUnread();
    }
    if (!marked.isEmpty()) {
        TovraMessage::deltaUpdate(marked);
        readMarksChanged = true;
    }
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
}

void TovraConvo::processExpirations()
{
    expirySemaphore().acquire();
    const QSemaphoreReleaser releaser(expirySemaphore());

    auto expire = [this](TovraMessage *message) {
        dispatchMessageExpired(message->getMsgID());
        if (message->isInbox() && !message->isRead && takeUnread()) {
            dirty = true;
            Save();
            getConvoList()->emitChangedItem(this);
        }
        message->remove(true);
        message->reap();
    };

    qint32 next = kNoCleanup;
    const QStringList keys = messageList.getKeys();
    for (const QString &key : keys) {
        TovraMessage *message = findMessage(key);
        if (!message)
            continue;
        bool keep = true;
        if (message->state != TovraMessage::Downloaded && message->state != TovraMessage::Sent) {
            // Not downloaded yet, or not sent: kept.
        } else if (!message->isInbox()) {
            keep = !message->isExpired();
        } else {
            switch (message->expiryState()) {
            case 0:
                // Expiry not known yet: out of the list; the row stays and comes back with the next
                // load.
                if (messageList.findItem(key) == message)
                    messageList.removeItem(key);
                message->reap();
                continue;
            case 1:
                // Without an app clock the remaining time is unknown (-1): nothing is expired on a
                // guess.
                if (message->ttl == 0 || message->remainingSeconds() != 0) {
                    keep = true;
                } else {
                    message->markExpired();
                    keep = false;
                }
                break;
            case 2:
                keep = false;
                break;
            default:
                keep = true;
                break;
            }
        }
        if (!keep) {
            expire(message);
            continue;
        }
        const qint32 cleanup = message->getCleanupTime();
        if (cleanup > 0)
            next = qMin(next, cleanup);
    }
    nextCleanupTime = next;
}

bool TovraConvo::getMessages()
{
    return TovraConvoRow::loadMessages(*this);
}

} // namespace TovraCore
