/*
 * Downloads one message: makeRequest asks the core library for a request text, and processResponse
 * passes the reply to the parent job for decoding. A message already deleted or unlocked yields no
 * text, so no request is made for it. A reply that fails to decode is logged and still counts as
 * processed. Whatever the decode result, processResponse ends the context through finish().
 */
#include "core/api/TovraMsgDownloadContext.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraInbox.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>

TovraMsgDownloadContext::TovraMsgDownloadContext(
    TovraCore::TovraMessage *message, TovraDownloadJobContext *job, int index, int syncReason)
    : TovraRequestContext(RequestMessageDownload, index, RequestNone)
    , message(message)
{
    this->syncReason = syncReason;
    parentJob = job;
}

int TovraMsgDownloadContext::downloadStatus(const TovraCore::TovraMessage *message)
{
    // Deleted is tested first, so a message that is both deleted and unlocked gives 3, not 1.
    if (message->deleted)
        return 3;
    return message->unlocked ? 1 : 0;
}

QString TovraMsgDownloadContext::downloadRequestString(
    TovraCore::TovraMessage *message, int *status)
{
    if (status)
        *status = 1;
    if (!message || downloadStatus(message) != 0)
        return {};
    int coreStatus = 0;
    const QString text
        = TovraCore::TovraDecodeContext::downloadMsgString(message->getMsgID(), &coreStatus);
    if (status)
        *status = coreStatus;
    // An empty text counts as a refusal even when the core status is OK; the message is removed in
    // both cases.
    if (text.isEmpty() || coreStatus != TOVRA_STATUS_OK)
        message->remove(true);
    return text;
}

bool TovraMsgDownloadContext::makeRequest()
{
    int coreStatus = TOVRA_STATUS_OK;
    const QString text = downloadRequestString(message, &coreStatus);
    // A text with a failed status is not sent: the message it names is gone already.
    if (!text.isEmpty() && coreStatus == TOVRA_STATUS_OK
        && makeSessionBody(endpointUrl(TovraEndpoint::DownloadMessage), text, coreStatus))
        return true;
    qCDebug(lcApi).noquote() << typeName()
            + QStringLiteral(": Can't generate download message string.");
    return false;
}

bool TovraMsgDownloadContext::processResponse()
{
    auto *job = qobject_cast<TovraDownloadJobContext *>(parentJob);
    // This result stands when parentJob is not a download job or message is null; nothing is
    // decoded then.
    TovraCore::DecodeResult result { TOVRA_STATUS_UNKNOWN, 0, 0 };
    if (job && message)
        result = job->decodeDownloaded(message, replyBody);
    status = result.status;
    apiStatus = result.apiCode;
    if (!result.isSuccess()) {
        if (message)
            TovraCore::TovraInbox::dumpDecodeError(message, result);
        qCDebug(lcApi, "DECODE ERROR: This message will be dropped as it can not be decoded");
    }
    finish();
    return true;
}

void TovraMsgDownloadContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
