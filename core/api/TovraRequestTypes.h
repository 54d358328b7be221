#pragma once

#include <QString>

// Request types: the number a request context carries in requestType.
enum TovraRequestType : int {
    RequestMessageSend = 1,
    RequestMessageCheck = 2,
    RequestMessageDownload = 3,
    RequestUserLogin = 4,
    RequestUserValidationSearch = 5,
    RequestUserValidationUpdate = 6,
    RequestUserKeyUpdate = 7,
    RequestUserProfileSet = 8,
    RequestUserProfileGet = 9,
    RequestConvoBackup = 10,
    RequestConvoRestore = 11,
    RequestContactBackup = 12,
    RequestContactRestore = 13,
    RequestRegisterCheck = 29,
    RequestRegisterCheckGetSalt = 30,
    RequestDatabaseLoad = 40,
    RequestContactManagement = 41,
    RequestContactCreate = 42,
    RequestNotNowVerification = 43,
    RequestDirectorySearch = 46,
    RequestNewDevice = 57,
    RequestLastType = 59,
};

// Request types run without any network request.
inline bool isLocalRequestType(int type)
{
    return type >= RequestDatabaseLoad && type <= RequestNotNowVerification;
}

// The translatable log name of a request type; "Unknown" outside the table (0 and 46 included).
QString requestTypeName(int type);

// Sync reasons of the message check, download and commit passes.
enum TovraSyncReason : int {
    SyncOnNormal = 0,
    SyncOnLogin = 1,
    SyncOnLoginSyncStart = 2,
    SyncOnLoginSyncEnd = 3,
    SyncOnWake = 4,
    SyncOnRecovery = 5,
    SyncOnFlushWithAck = 6,
    SyncOnFlushNoAck = 7,
    SyncOnSenderValidation = 8,
    SyncNotAvailable = 9,
};

// The translatable log text of a sync reason; "Unknown" for any other value.
QString syncReasonName(int reason);
