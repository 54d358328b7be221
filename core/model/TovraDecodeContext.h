#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QSemaphore;
struct TovraContextDecode;

namespace TovraCore {

class TovraInbox;

// The core library's per-message decode contexts and its other per-message string calls. Callable
// from any thread: opening and closing contexts is serialized by one process-wide semaphore, the
// other calls rely on the library's own locking.
class TovraDecodeContext
{
public:
    TovraDecodeContext() = delete;

    static QSemaphore &decodeSemaphore();
    // Opens the context of an inbox over the downloaded bytes (see TovraInbox::openDecodeCtx).
    static int open(TovraInbox *message, const QByteArray &payload);
    static int closeDecodeCtx(const QString &msgID);
    // The identifier of this device's key pair that unlocks the message.
    static qint64 getKeyID(const QString &msgID, int *status);
    // Borrowed from the library until the context is closed; null when the key does not unlock.
    static const TovraContextDecode *unlockCtx(const QString &msgID, const QByteArray &privateKey);
    static QString ackMsgOpenString(const QString &msgID, int number, int *status);
    static QString downloadMsgString(const QString &msgID, int *status);
    // The received messages waiting for download (state 0, expiry not yet known), oldest first;
    // the caller owns the records.
    static QList<TovraInbox *> loadPendingInboxStubs();
};

} // namespace TovraCore
