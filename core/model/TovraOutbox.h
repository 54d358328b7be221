#pragma once

#include "core/model/TovraMessage.h"

namespace TovraCore {

// A message written on this account: sent from this device, or a copy of one sent from another
// device of the account (state 5 until stored).
class TovraOutbox : public TovraMessage
{
public:
    // A new message: destructTime = timestamp + ttl when ttl is set, else 0.
    TovraOutbox(qint32 state, qint32 timestamp, qint32 usec, qint32 type, const QByteArray &bodyKey,
        const QString &tMsgID, qint32 ttl, qint32 bor, const QString &senderUserID,
        const QString &senderAppID, qint64 seqNumber);
    // From a full Tovra_Message row; without a conversation for its vGroupID it stays an orphan.
    TovraOutbox(qint32 defaultState, const QSqlQuery &query, const MessageColumnIndexes &columns);
    ~TovraOutbox() override;

    qint32 getCleanupTime() override { return destructTime; }
    void messageHook() override { }
    void setCleanupTime(qint32 time) override;
    QString getMsgID() const override;
    QString getHeader() override;
    // The server's answer to the post: time and order always; the first answer also turns the
    // temporary id into the server's id (re-keyed, expiry from the server's time, saved, shown).
    void setServerIds(const QString &serverMsgID, qint32 serverTimestamp, qint32 serverUsec)
    {
        assignServerID(serverMsgID, serverTimestamp, serverUsec);
    }
};

} // namespace TovraCore
