#pragma once

#include "core/api/TovraRequestContext.h"

// Tells the server that a message was opened (posted to "/newMessageCheck.php") and applies the
// destruction time the server answers. Made by the state-sync manager with the acknowledgement
// text it prepared, posted with autoDelete; nobody listens to its completion.
class TovraSyncMsgStateContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraSyncMsgStateContext(const QString &msgId, const QString &body, const QString &vGroupId);

    // The message and conversation ids are set.
    bool checkPreconditions() override;
    bool makeRequest() override;
    // On success the message loses its needs-sync flag and takes the server's destruction time
    // when that is earlier; a failed reply changes nothing, so the acknowledgement goes out again.
    bool processResponse() override;
    void emitCompleted() override;

    QString msgId;
    QString body; // the acknowledgement text: never logged
    QString vGroupId;

signals:
    void signalRequestCompleted(TovraSyncMsgStateContext *context);
};
