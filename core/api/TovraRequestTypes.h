#pragma once

#include <QString>

// Request types: what a request context carries in requestType. The numbers are the log table's
// indexes and stay as they are.
enum TovraRequestType : int {
    RequestNone = 0, // no type: an empty follow-up slot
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
    RequestUserPropertySetSync = 14,
    RequestUserPropertySetPrivacy = 15,
    RequestTerminateAccount = 16,
    RequestLinkExternalId = 17,
    RequestVerifyExternalId = 18,
    RequestAccountInfoGet = 19,
    RequestInitCall = 20,
    RequestSyncMsgState = 21,
    RequestWhiteListSet = 22,
    RequestWhiteListGet = 23,
    RequestDeviceSuspend = 24,
    RequestVerificationDataSet = 25,
    RequestVerificationDataGet = 26,
    RequestContactValidate = 27,
    RequestRegisterUser = 28,
    RequestRegisterCheck = 29,
    RequestRegisterCheckGetSalt = 30,
    RequestDirectoryGet = 31,
    RequestInviteUsers = 32,
    RequestProvisionUser = 33,
    RequestNetworkInfoGet = 34,
    RequestNetworkInvitesGet = 35,
    RequestNetworkJoin = 36,
    RequestNetworkRefuse = 37,
    RequestChangePassword = 38,
    RequestRotateKey = 39,
    RequestDatabaseLoad = 40,
    RequestContactManagement = 41,
    RequestContactCreate = 42,
    RequestNotNowVerification = 43,
    RequestGetQrCode = 44,
    RequestConfirm2fa = 45,
    RequestDirectorySearch = 46,
    RequestMigrateTo117 = 47,
    RequestOidcDiscovery = 48,
    RequestOidcGetInfo = 49,
    RequestOidcProvisionUser = 50,
    RequestRegCreateAccount = 51,
    RequestRegResetAccount = 52,
    RequestRegGetSalt = 53,
    RequestRegAccountAuth = 54,
    RequestRegLegacyMigration = 55,
    RequestRegAddDevice = 56,
    RequestNewDevice = 57,
    RequestPushNewDevice = 58,
    RequestGetUserStatus = 59,
    RequestLastType = RequestGetUserStatus,
};

// Request types run without any network request.
inline bool isLocalRequestType(TovraRequestType type)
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
