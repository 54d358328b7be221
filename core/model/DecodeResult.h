#pragma once

#include "platform/tovracore/TovraCoreStatus.h"

#include <QMetaType>
#include <QString>

namespace TovraCore {

// The outcome of one decode step of a received message (unlock, download check, switchboard,
// conversation backup). A success exactly when status is 1 and apiCode and errorType are 0.
struct DecodeResult
{
    qint32 status = 1; // core-library status; 1 = success, negative = error
    qint32 apiCode = 0; // server API code of a download error
    qint32 errorType = 0; // which step failed; 0 = none

    bool isSuccess() const { return status == TOVRA_STATUS_OK && apiCode == 0 && errorType == 0; }
};

// Error types named by the steps that raise them.
enum DecodeErrorType : qint32 {
    DecodeOpenContext = 1,
    DecodeKeyIdFailed = 2,
    DecodeKeyInvalid = 3,
    DecodeKeyNotFound = 4,
    DecodeUnlockRefused = 5,
    DecodeConvertOutbox = 6,
    DecodePreviousUnlock = 7,
    DecodeDownloadError = 8,
    DecodeNoPayload = 9,
    DecodeNoVGroupId = 10,
    DecodeInvalidUsers = 11,
    DecodeEmptyUserName = 12,
    DecodeTooManyUsers = 13,
    DecodeNoUsers = 14,
    DecodeDuplicateKey = 15,
    DecodeDuplicateMessage = 16,
    DecodePipelineDuplicate = 32,
    DecodePipelineOutOfOrder = 33,
    DecodePipelineValidation = 34
};

// The program's name of a decode error type, used in diagnostics.
QString decodeErrorText(qint32 errorType);

} // namespace TovraCore

Q_DECLARE_METATYPE(TovraCore::DecodeResult)
