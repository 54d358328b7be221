/*
 * Turns the numeric error type of a decode step into a fixed diagnostic text by using the number
 * as a table index. The table's order must agree with DecodeErrorType, since nothing but position
 * links the two. There is no changing state, and an input outside the table gets a general text
 * instead of failing.
 */
#include "core/model/DecodeResult.h"

namespace TovraCore {

QString decodeErrorText(qint32 errorType)
{
    // Insert nothing in the middle: a new entry there would shift every later text away from its
    // number. Slot 0 is a null placeholder because 0 means no error, so the first text belongs to
    // DecodeOpenContext = 1 and the last, at index 34, to DecodePipelineValidation. Indexes 17 to
    // 31 have texts here but no enum name.
    static const char *const texts[] = {
        nullptr,
        "activeSessionOpenDecodeCtx\t- general failure.",
        "activeSessionDecodeCtxGetKeyID\t- general failure.",
        "activeSessionDecodeCtxGetKeyID\t- key invalid.",
        "activeSessionDecodeCtxGetKeyID\t- key not found.",
        "activeSessionDecodeCtxUnlock\t- general failure.",
        "activeSessionDecodeConvertOutbox\t- general failure.",
        "Previous unlock\t\t- general failure.",
        "checkForDownloadError\t\t- general failure.",
        "unlockPayload\t\t- invalid payload.",
        "unlockPayload\t\t- invalid/null VGroupId in message.",
        "unlockPayload\t\t- group users contain invalid users for convo.",
        "unlockPayload\t\t- group users contain users with empty/null username.",
        "unlockPayload\t\t- group users exceeded for 1:1.",
        "unlockPayload\t\t- group users is ZERO for message.",
        "unlockPayload\t\t- duplicate key used on decode.",
        "unlockPayload\t\t- duplicate message download.",
        "activeSessionGetConvoUploadString\t- Invalid users found in convo.",
        "activeSessionGetConvoUploadString\t- Invalid moderators found in convo.",
        "activeSessionGetConvoUploadString\t- Invalid convo type.",
        "activeSessionGetConvoUploadString\t- Invalid vgroupId.",
        "activeSessionGetConvoUploadString\t- Invalid ttl (<= 0) ",
        "activeSessionGetConvoUploadString\t- Invalid bor (< 0)",
        "activeSessionGetConvoUploadString\t- group users exceeded for 1:1.",
        "activeSessionGetConvoUploadString\t- No members in convo.",
        "activeSessionProcessConvoDownloadResponse\t- Invalid users found in convo.",
        "activeSessionProcessConvoDownloadResponse\t- Invalid moderators found in convo.",
        "activeSessionProcessConvoDownloadResponse\t- Invalid convo type.",
        "activeSessionProcessConvoDownloadResponse\t- Invalid vgroupId.",
        "activeSessionProcessConvoDownloadResponse\t- Invalid ttl (<= 0) ",
        "activeSessionProcessConvoDownloadResponse\t- Invalid bor (< 0)",
        "activeSessionProcessConvoDownloadResponse\t- No members in convo.",
        "message pipeline\t\t- duplicate message.",
        "message pipeline\t\t- out of order message",
        "message pipeline\t\t- message failed data validation check. see logs.",
    };
    // The size is cast to qint32 to keep the comparison signed. With 35 slots, 1 to 34 pass; 0
    // must not, as its slot is null.
    if (errorType >= 1 && errorType < qint32(sizeof(texts) / sizeof(texts[0])))
        return QString::fromLatin1(texts[errorType]);
    return QStringLiteral("unknown error - update error dictionary.");
}

} // namespace TovraCore
