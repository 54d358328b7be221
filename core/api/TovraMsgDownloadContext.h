#pragma once

#include "core/api/TovraRequestContext.h"

class TovraDownloadJobContext;

namespace TovraCore {
class TovraMessage;
}

// Fetches one message's body ("/downloadMessage.php") and hands the reply to its download job for
// decoding. Built on the download worker's thread, its reply processed on the commit worker's.
class TovraMsgDownloadContext : public TovraRequestContext
{
    Q_OBJECT
public:
    // message: the stub to download (not owned); job: its download job (not owned), which becomes
    // parentJob; index: the message's place in the job, which becomes requestId.
    TovraMsgDownloadContext(TovraCore::TovraMessage *message, TovraDownloadJobContext *job,
        int index, int syncReason = SyncOnNormal);

    // No body for a message that is deleted or decoded already. A download text the core library
    // refuses removes the message, and nothing is sent.
    bool makeRequest() override;
    // Decodes the reply through the job; a message that cannot be decoded is dropped. Always true:
    // the job commits in order whatever happened to one message.
    bool processResponse() override;
    void emitCompleted() override;

    // 3 marked deleted, 1 decoded already, 0 waiting for its download.
    static int downloadStatus(const TovraCore::TovraMessage *message);
    // The download request text, empty unless the message waits for its download; a text the core
    // library refuses (status other than 1) removes the message at once. *status gets the core
    // status (1 when nothing was asked).
    static QString downloadRequestString(TovraCore::TovraMessage *message, int *status);

    TovraCore::TovraMessage *message = nullptr; // not owned

signals:
    void signalRequestCompleted(TovraMsgDownloadContext *context);
};
