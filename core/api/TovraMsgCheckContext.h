#pragma once

#include "core/api/TovraRequestContext.h"

#include <QList>

namespace TovraCore {
class TovraInbox;
}

// Asks the server which messages wait for this device ("/newMessageCheck.php") and turns the reply
// into undownloaded inbox stubs. Made by the message check worker, which reads the results and the
// suspension flags from the context once it has finished.
class TovraMsgCheckContext : public TovraRequestContext
{
    Q_OBJECT
public:
    // requestId: the check worker's request counter + 1; syncReason: the reason of its pass.
    explicit TovraMsgCheckContext(int requestId, int syncReason = SyncOnNormal);
    // Stubs nobody took are deleted with the context.
    ~TovraMsgCheckContext() override;

    bool makeRequest() override;
    // True for a reply with status 1 and API code 0; results then holds its stubs.
    bool processResponse() override;
    void emitCompleted() override;

    // Hands the stubs over to the caller; results is empty afterwards.
    QList<TovraCore::TovraInbox *> takeResults();

    bool accountSuspended = false; // the reply carried API code 4
    bool idSuspended = false; // the reply carried API code 3
    QList<TovraCore::TovraInbox *> results; // owned until taken

signals:
    void signalRequestCompleted(TovraMsgCheckContext *context);
};
