#pragma once

#include "core/runtime/TovraManager.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

namespace TovraCore {

class TovraMessage;

// Brings message states in line with the server at sign-in: deletes the messages the sign-in result
// lists, and after a re-sign-in acknowledges again the opening of every message flagged needsSync.
// One per signed-in session. Its operations run on the caller's thread.
class TovraStateSyncMan : public QObject, public TovraManager
{
    Q_OBJECT
public:
    TovraStateSyncMan();
    ~TovraStateSyncMan() override;

    void deleteMessages(const QStringList &msgIDs);
    // One acknowledgement request per flagged message that is loaded; a message whose
    // acknowledgement text cannot be made is not posted and stays flagged.
    void syncMessageStates();

    // The core library's acknowledgement text; empty when its status is not 1.
    static QString openAckText(TovraMessage *message);
    // The cleanup time the reply carries (<= 0 on failure), with the server's API code and the
    // core status.
    static qint32 parseOpenAckReply(const QByteArray &reply, qint32 *apiCode, qint32 *status);
    // The acknowledgement request's reply processing: on success clears the message's needsSync
    // and lowers its cleanup time to the returned one when that is earlier. False (nothing
    // changed, *errorText set) for a failed reply.
    static bool applyOpenAckReply(
        const QString &vGroupID, const QString &msgID, const QByteArray &reply, QString *errorText);
    // The part of an accepted reply that changes the message, when it is loaded: clears needsSync
    // (saved) and lowers its cleanup time to cleanup when that is earlier.
    static void applyAcknowledged(const QString &vGroupID, const QString &msgID, qint32 cleanup);

private:
    QThread workerThread;
};

} // namespace TovraCore
