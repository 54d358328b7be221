#pragma once

#include "core/model/DecodeResult.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraMessageUnlock.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TovraContextDecode;

namespace TovraCore {

class TovraOutbox;

// A received message. Unlocked through the core library on the commit worker (see
// unlockAndResolve, done by TovraMessageUnlock); otherwise used like any message record.
class TovraInbox : public TovraMessage
{
public:
    // From decoded values (switchboard, message check, room event log); destructTime -1.
    TovraInbox(qint32 state, bool resolveSender, const QString &msgID, const QString &vGroupID,
        qint32 type, qint32 readTimestamp, qint32 timestamp, qint32 usec,
        const QString &senderAppID, const QString &senderUserID, qint64 seqNumber);
    // From a pending-stub row (the adapter's inbox stub query).
    TovraInbox(qint32 state, bool resolveSender, const QSqlQuery &query);
    // From a full Tovra_Message row; without a stored conversation for its vGroupID it stays an
    // orphan (convo null, body not read).
    TovraInbox(qint32 defaultState, const QSqlQuery &query, const MessageColumnIndexes &columns);
    ~TovraInbox() override;

    qint32 getCleanupTime() override;
    void messageHook() override { }
    void setCleanupTime(qint32 time) override;
    bool isInbox() const override { return true; }
    QString getHeader() override;
    QString getTwoLineHeader() override;

    // ---- Unlock (TovraMessageUnlock)
    // The whole unlock of a downloaded message: key lookup, unlock, sender and conversation checks,
    // and for a copy of an own message its outbox.
    DecodeResult unlockAndResolve(const QByteArray &payload)
    {
        return TovraMessageUnlock(*this).unlockAndResolve(payload);
    }
    DecodeResult unlock(const QByteArray &payload)
    {
        return TovraMessageUnlock(*this).unlock(payload);
    }
    void releaseConvertedOutbox();
    // tovraMsgDownloadErrorCheck on downloaded bytes; 0 = no error.
    static int checkDownloadError(const QByteArray &downloaded)
    {
        return TovraMessageUnlock::checkDownloadError(downloaded);
    }
    static void dumpDecodeError(TovraMessage *message, const DecodeResult &result)
    {
        TovraMessageUnlock::dumpDecodeError(message, result);
    }

    // ---- Decode context
    // Opens the core library's decode context for this message over the downloaded bytes; -1 for
    // an empty payload.
    int openDecodeCtx(const QByteArray &payload);

    TovraOutbox *convertedOutbox = nullptr; // not owned: reaped when released
    QList<TovraUser *> groupUsers;
    QByteArray payload;
    bool newSender = false;
    bool processed = false;
};

} // namespace TovraCore
