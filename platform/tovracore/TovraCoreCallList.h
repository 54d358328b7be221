/*
 * The core library's calls in one list: family, origin, whether the program calls it, name and
 * the fixed signature. tst_TovraCoreCallList compiles every entry against TovraCore.h (a missing
 * call or a changed signature fails the build) and checks the list against the header and against
 * the program's sources, so a call cannot be added, dropped or stop being used unnoticed.
 *
 * Origin: Interface = a call the program's records and services rely on; Own = one our layer adds
 * for the program beside that interface (registration and legacy details, stored key forms).
 * Reach: Reached = program code outside platform/ and tests/ calls it; Unreached = only the layer
 * and its tests do (intFromNumber: the device and user records carry the verification state as a
 * plain int, so nothing needs the number conversion; tovraBase64Encode: the layer's own helper,
 * kept for its server half and tests).
 *
 * Usage: #define X(family, origin, reach, name, ret, args) ... then TOVRA_CORE_CALLS(X).
 */
#ifndef TOVRA_PLATFORM_TOVRACORE_CALLLIST_H
#define TOVRA_PLATFORM_TOVRACORE_CALLLIST_H

// clang-format off
#define TOVRA_CORE_CALLS(X) \
    X(Product, Interface, Reached, tovraProductSetProductType, void, (int productType)) \
    X(Product, Interface, Reached, tovraProductGetProductType, int, (void)) \
    X(ValueCrypto, Interface, Reached, activeSessionEncryptBytes, CFDataRef, (TovraSessionCtx *ctx, CFDataRef data, int *status)) \
    X(ValueCrypto, Interface, Reached, activeSessionDecryptBytes, CFDataRef, (TovraSessionCtx *ctx, CFDataRef data, int *status)) \
    X(ValueCrypto, Interface, Reached, activeSessionEncryptString, CFDataRef, (TovraSessionCtx *ctx, CFStringRef text, int *status)) \
    X(ValueCrypto, Interface, Reached, activeSessionDecryptString, CFStringRef, (TovraSessionCtx *ctx, CFDataRef data, int *status)) \
    X(ValueCrypto, Interface, Reached, activeSessionEncryptNumber, CFDataRef, (TovraSessionCtx *ctx, CFNumberRef number, int *status)) \
    X(ValueCrypto, Interface, Reached, activeSessionDecryptNumber, CFNumberRef, (TovraSessionCtx *ctx, CFDataRef data, CFNumberRef defaultValue, int *status)) \
    X(ValueCrypto, Interface, Reached, decodeServerText, CFDataRef, (CFDataRef blob, CFDataRef serverHash)) \
    X(ValueCrypto, Interface, Reached, getServerHash, CFStringRef, (CFStringRef password)) \
    X(ValueCrypto, Interface, Reached, tovraCryptoDecryptConfiguration, CFStringRef, (CFStringRef passphrase, CFDataRef contents)) \
    X(ValueCrypto, Interface, Reached, authHashCreate, CFStringRef, (CFStringRef password, CFStringRef salt, int *status)) \
    X(ValueCrypto, Interface, Reached, tovraCryptoSetServerKeys, void, (CFArrayRef pemKeys)) \
    X(ValueCrypto, Interface, Reached, randomGCMKey, CFDataRef, (void)) \
    X(ValueCrypto, Own, Unreached, tovraBase64Encode, CFStringRef, (CFDataRef data)) \
    X(DatabaseKey, Interface, Reached, tovraDataBaseKeyPasswordToDBKey, CFStringRef, (CFStringRef password, CFDataRef keyBlob, int *status)) \
    X(DatabaseKey, Interface, Reached, activeSessionCreateCachedKeys, TovraPasswordCache *, (TovraSessionCtx *ctx, int *status)) \
    X(DatabaseKey, Interface, Reached, activeSessionGetCachedKeysWithCache, CFDataRef, (TovraSessionCtx *ctx, CFDataRef keyFile, CFDataRef cipherFile, CFStringRef sid, int *status)) \
    X(DatabaseKey, Interface, Reached, tovraDataBaseCachedKeysToDBKey, CFStringRef, (CFDataRef storageKeys, int *status)) \
    X(DatabaseKey, Interface, Reached, activeSessionCreatePasswordCache, TovraPasswordCache *, (TovraSessionCtx *ctx, CFStringRef text, int *status)) \
    X(DatabaseKey, Interface, Reached, activeSessionGetPasswordWithCache, CFStringRef, (TovraSessionCtx *ctx, CFDataRef keyFile, CFDataRef cipherFile, CFStringRef sid, int *status)) \
    X(DatabaseKey, Interface, Reached, freePasswordCache, void, (TovraPasswordCache *cache)) \
    X(DatabaseKey, Interface, Reached, unlockSessionWithPassword, int, (CFStringRef password, CFDataRef keyBlob)) \
    X(Session, Interface, Reached, initSavedCtxDisk, int, (TovraSavedCtx **saved, CFDataRef userName, CFDataRef appID, CFDataRef refreshKey, CFDataRef ePrivateKey, CFDataRef userSigningKey, CFNumberRef lastAPID, CFDataRef verifyInfo, void *reserved)) \
    X(Session, Interface, Reached, freeSavedCtx, void, (TovraSavedCtx *saved)) \
    X(Session, Interface, Reached, initSessionWithSavedCtxGenNewContext, TovraSessionCtx *, (TovraSavedCtx *saved, CFNumberRef build, CFStringRef sid, CFDataRef deviceSettings, CFStringRef password, CFStringRef unused, CFDataRef keyBlob, int *status)) \
    X(Session, Interface, Reached, initSessionWithStorageKeys, TovraSessionCtx *, (TovraSavedCtx *saved, CFNumberRef build, CFStringRef sid, CFDataRef deviceSettings, CFDataRef storageKeys, int *status)) \
    X(Session, Interface, Reached, logoutActiveSession, void, (TovraSessionCtx *ctx)) \
    X(Session, Interface, Reached, activeSessionGetActiveContext, TovraContext *, (TovraSessionCtx *ctx, int *status)) \
    X(Session, Interface, Reached, activeSessionGetAppID, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(Session, Interface, Reached, activeSessionGetUsername, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(Session, Interface, Reached, activeSessionDefaultServerHeaderString, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(Session, Interface, Reached, tovraContextGetAppID, CFStringRef, (TovraContext *ctx)) \
    X(Session, Interface, Reached, tovraContextGetDevID, CFStringRef, (TovraContext *ctx)) \
    X(Session, Own, Reached, tovraContextGetUserNameHash, CFStringRef, (TovraContext *ctx)) \
    X(Session, Interface, Reached, tovraContextGetUserSigningKey, CFDataRef, (TovraContext *ctx)) \
    X(Session, Interface, Reached, tovraContextGetUserSigningKeyHash, CFDataRef, (TovraContext *ctx)) \
    X(PreRegistration, Interface, Reached, tovraPreRegistrationDataInit, void, (TovraPreRegistrationRecord **holder)) \
    X(PreRegistration, Interface, Reached, tovraPreRegistrationDataFree, void, (TovraPreRegistrationRecord **holder)) \
    X(PreRegistration, Interface, Reached, tovraPreRegistrationDataNewUserSigningKey, void, (TovraPreRegistrationRecord **holder)) \
    X(PreRegistration, Interface, Reached, tovraPreRegistrationGetUserSigningKeyHash, CFDataRef, (TovraPreRegistrationRecord *record)) \
    X(Users, Interface, Reached, initTovraApp, int, (TovraAppStorage **out, void *owner, CFDataRef appIDSec, CFStringRef appIDHash, CFDataRef pubKey, CFDataRef pubKey2, CFDataRef ecSigningKeySig, CFDataRef transientData1, CFDataRef transientData2, CFDataRef transientData4, CFDataRef transientData3)) \
    X(Users, Interface, Unreached, intFromNumber, int, (CFNumberRef number)) \
    X(Users, Interface, Reached, activeSessionCreateUserWithUsername, TovraUserStorage *, (TovraSessionCtx *ctx, CFStringRef name, int *status)) \
    X(Users, Interface, Reached, activeSessionImportUserStorage, TovraUserStorage *, (TovraSessionCtx *ctx, CFStringRef userIdClear, CFDataRef userIDSec, CFDataRef userAlias, CFDataRef userNameSec, CFStringRef userAliasHash, CFDataRef userSigningKey, CFDataRef uspsSec, void *reserved, int networkFlag, CFStringRef customName, int *status)) \
    X(Users, Interface, Reached, activeSessionDecodeUser, TovraUserInternal *, (TovraSessionCtx *ctx, const TovraUserStorage *user, int *status)) \
    X(Users, Interface, Reached, TovraUserInternalFree, void, (TovraUserInternal *record)) \
    X(Users, Interface, Reached, activeSessionGetSecureAlias, CFStringRef, (TovraSessionCtx *ctx, int *status, CFStringRef name)) \
    X(Users, Interface, Reached, activeSessionGetUpdatedSecureAlias, CFStringRef, (TovraSessionCtx *ctx, CFStringRef newName, CFStringRef userIdClear)) \
    X(Users, Interface, Reached, activeSessionGetUserSigningKey, CFDataRef, (TovraSessionCtx *ctx, const TovraUserStorage *user, int *status)) \
    X(Users, Interface, Reached, activeSessionGetUserSigningKeyHash, CFDataRef, (TovraSessionCtx *ctx, const TovraUserStorage *user, int *status)) \
    X(Users, Interface, Reached, activeSessionGetSelfUser, TovraUserStorage *, (TovraSessionCtx *ctx, int *status)) \
    X(Users, Interface, Reached, getTovraUserStorageWithUserID, TovraUserStorage *, (TovraContext *ctx, CFStringRef userId, int *status)) \
    X(Users, Interface, Reached, TovraUserStorageFree, void, (TovraUserStorage **user)) \
    X(Users, Interface, Reached, TovraUserStorageFreeArray, void, (CFArrayRef users)) \
    X(Users, Interface, Reached, freeTovraAppStorage, void, (TovraAppStorage *app)) \
    X(Verification, Interface, Reached, wordMongerInit, bool, (CFArrayRef lines)) \
    X(Verification, Interface, Reached, wordMongerDataToWords, CFArrayRef, (CFDataRef data)) \
    X(Verification, Interface, Reached, encVerificationData, int, (CFDataRef data, CFDataRef *out, void *reserved)) \
    X(Verification, Interface, Reached, activeSessionGetVerificationDataString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef userId, int *status)) \
    X(Verification, Interface, Reached, getVerificationDataResult, void, (CFDataRef key, CFDataRef reply, TovraVerificationData **out, int *status)) \
    X(Verification, Interface, Reached, freeVerificationData, void, (TovraVerificationData *data)) \
    X(Verification, Interface, Reached, activeSessionSetVerificationDataString, CFStringRef, (TovraSessionCtx *ctx, CFDataRef encryptedVideo, int *status)) \
    X(Verification, Interface, Reached, tovraVerifyGetDefaultInfo, CFDataRef, (void)) \
    X(Verification, Interface, Reached, tovraContextCommitVerifyInfo, int, (TovraContext *actx)) \
    X(Verification, Interface, Reached, tovraContextVerifySetVInfo, int, (TovraContext *actx, CFStringRef videoInfoText)) \
    X(Verification, Interface, Reached, tovraContextVerifyGetDataHashFromInfo, CFStringRef, (TovraContext *actx)) \
    X(Verification, Interface, Reached, tovraContextVerifyGetDataKeyFromInfo, CFDataRef, (TovraContext *actx)) \
    X(Verification, Interface, Reached, activeSessionProcessIntResponse, int, (CFDataRef reply, int *status)) \
    X(Conversations, Interface, Reached, activeSessionGenerateVGroupID, CFStringRef, (TovraSessionCtx *ctx, CFArrayRef users, bool isRoom, int *status)) \
    X(MessageDownload, Interface, Reached, activeSessionGenerateEcKeys, TovraKeygenReceipt *, (TovraSessionCtx *ctx, CFNumberRef count, bool fallback, CFNumberRef time, int *status)) \
    X(MessageDownload, Interface, Reached, freeKeygenReceipt, void, (TovraKeygenReceipt *receipt)) \
    X(MessageDownload, Interface, Reached, tovraGetKeyUploadResult, int, (CFDataRef reply, int *status)) \
    X(MessageDownload, Interface, Reached, activeSessionMessageCheckString, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(MessageDownload, Interface, Reached, tovraMessageCheckResults, CFArrayRef, (TovraSessionCtx *ctx, CFDataRef reply, int *status, int *apiCode)) \
    X(MessageDownload, Interface, Reached, freeInboxMetaStorageArray, void, (CFArrayRef metas)) \
    X(MessageDownload, Interface, Reached, activeSessionDownloadMsgString, CFStringRef, (TovraSessionCtx *ctx, int *status, CFStringRef msgID)) \
    X(MessageDownload, Interface, Reached, tovraMsgDownloadErrorCheck, int, (CFDataRef downloaded)) \
    X(MessageDownload, Interface, Reached, initTovraInboxMetaStorage, int, (CFStringRef notUsed, CFStringRef msgID, CFStringRef vGroupID, CFNumberRef timestamp, CFNumberRef usec, CFStringRef type, void *reserved1, CFStringRef senderUserID, CFStringRef senderAppID, void *reserved2, void *reserved3, TovraContext *actx, void *reserved4, CFDataRef bodyKey, CFNumberRef readTimestamp, TovraInboxMetaStorage **out)) \
    X(MessageDownload, Interface, Reached, freeInboxMetaStorage, void, (TovraInboxMetaStorage *meta)) \
    X(MessageDownload, Interface, Reached, activeSessionOpenDecodeCtx, int, (TovraContext *actx, const TovraInboxMetaStorage *meta, const TovraUserStorage *sender, const TovraAppStorage *senderApp, CFDataRef payload, CFDataRef key)) \
    X(MessageDownload, Interface, Reached, activeSessionCloseDecodeCtx, int, (TovraContext *actx, CFStringRef msgID)) \
    X(MessageDownload, Interface, Reached, activeSessionDecodeCtxGetKeyID, CFNumberRef, (TovraContext *actx, CFStringRef msgID, int *status)) \
    X(MessageDownload, Interface, Reached, activeSessionDecodeCtxUnlock, TovraContextDecode *, (TovraContext *actx, CFStringRef msgID, CFDataRef privateKey)) \
    X(MessageDownload, Interface, Reached, activeSessionDecodeConvertOutbox, TovraOutboxRecord *, (TovraContext *actx, CFStringRef msgID, CFNumberRef timestamp, CFStringRef type, int *status)) \
    X(MessageDownload, Interface, Reached, freeTovraOutbox, void, (TovraOutboxRecord *outbox)) \
    X(MessageDownload, Interface, Reached, activeSessionAckMsgOpenString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef msgID, CFNumberRef destructTime, int *status)) \
    X(MessageDownload, Interface, Reached, tovraOpenMsgAckResult, CFNumberRef, (TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)) \
    X(MessageDownload, Interface, Reached, tovraMessageCreateFromTITF, TovraInboxMetaStorage *, (TovraSessionCtx *ctx, CFStringRef vGroupID, CFStringRef msgID, CFStringRef msgType, CFDataRef msgKey, CFStringRef senderUserIDHash, CFStringRef senderAppIDHash, CFNumberRef timestamp)) \
    X(MessageCompose, Interface, Reached, initTovraUserValidatorMember, int, (TovraUserValidatorMember **out, CFStringRef userIdClear, CFDataRef signingKey)) \
    X(MessageCompose, Interface, Reached, freeUserValidatorMemberArray, void, (CFArrayRef members)) \
    X(MessageCompose, Interface, Reached, activeSessionBeginEncode, CFStringRef, (TovraSessionCtx *ctx, CFStringRef type, CFStringRef vGroupID, int *error)) \
    X(MessageCompose, Interface, Reached, activeSessionEncodeSetTTL, int, (TovraSessionCtx *ctx, CFNumberRef ttl, CFStringRef handle)) \
    X(MessageCompose, Interface, Reached, activeSessionEncodeSetBOR, int, (TovraSessionCtx *ctx, CFNumberRef bor, CFStringRef handle)) \
    X(MessageCompose, Interface, Reached, activeSessionEncodeSetData, int, (TovraSessionCtx *ctx, CFDataRef body, CFStringRef handle)) \
    X(MessageCompose, Interface, Reached, activeSessionEncodeAddRecipient, int, (TovraSessionCtx *ctx, const TovraUserStorage *user, CFStringRef handle)) \
    X(MessageCompose, Interface, Reached, activeSessionEncodeGetOutbox, TovraOutboxRecord *, (TovraSessionCtx *ctx, int *error, CFNumberRef now, CFStringRef handle)) \
    X(MessageCompose, Interface, Reached, activeSessionEncodeGetReceipt, TovraComposeReceipt *, (TovraSessionCtx *ctx, int *error, CFNumberRef appClockTime, CFStringRef handle, CFArrayRef validators)) \
    X(MessageCompose, Interface, Reached, freeTovraComposeReceipt, void, (TovraComposeReceipt *receipt)) \
    X(MessageCompose, Interface, Reached, tovraPostMessageResult, TovraMessagePostResponse *, (TovraSessionCtx *ctx, CFDataRef reply, int *status, int *apiCode)) \
    X(MessageCompose, Interface, Reached, freeMessagePostResponse, void, (TovraMessagePostResponse *response)) \
    X(UserValidation, Interface, Reached, activeSessionBeginUserValidationUpdate, int, (TovraSessionCtx *ctx, CFArrayRef users, CFArrayRef validators, CFStringRef handle, bool flag1, bool flag2, bool flag3)) \
    X(UserValidation, Interface, Reached, activeSessionBeginUserValidationSearch, int, (TovraSessionCtx *ctx, CFStringRef userName, CFNumberRef searchMode, CFStringRef handle)) \
    X(UserValidation, Interface, Reached, activeSessionGetUserValidationString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef handle, int *status)) \
    X(UserValidation, Interface, Reached, tovraUserValidationResults, CFArrayRef, (TovraSessionCtx *ctx, CFStringRef handle, CFDataRef reply, int *status, int *apiCode)) \
    X(UserValidation, Interface, Reached, freeTovraUserValidatorResultArray, void, (CFArrayRef results)) \
    X(ConvoBackup, Interface, Reached, activeSessionGetConvoUploadString, TovraConvoBackupReceipt *, (TovraSessionCtx *ctx, CFArrayRef records, CFNumberRef backupTime, int *status)) \
    X(ConvoBackup, Interface, Reached, freeTovraConvoBackupReceipt, void, (TovraConvoBackupReceipt *receipt)) \
    X(ConvoBackup, Interface, Reached, activeSessionProcessConvoUploadResponse, int, (CFDataRef reply, void *unused, int *status)) \
    X(ConvoBackup, Interface, Reached, activeSessionGetConvoDownloadString, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(ConvoBackup, Interface, Reached, activeSessionProcessConvoDownloadResponse, TovraConvoBackupDownload *, (TovraSessionCtx *ctx, CFDataRef reply, void *unused, int *status)) \
    X(ConvoBackup, Interface, Reached, freeTovraConvoBackupInfo, void, (TovraConvoBackupInfo *entry)) \
    X(ConvoBackup, Interface, Reached, freeTovraConvoBackupDownload, void, (TovraConvoBackupDownload *download)) \
    X(ContactBackup, Interface, Reached, activeSessionCreateBackup, TovraContactBackup *, (TovraSessionCtx *ctx, CFArrayRef users, CFNumberRef time, int *status)) \
    X(ContactBackup, Interface, Reached, activeSessionGetBackupUploadData, CFDataRef, (TovraSessionCtx *ctx, int *status, TovraContactBackup *backup)) \
    X(ContactBackup, Interface, Reached, activeSessionSetBackupString, CFStringRef, (TovraSessionCtx *ctx, CFDataRef blob, int *status, CFNumberRef time, CFNumberRef userCount)) \
    X(ContactBackup, Interface, Reached, activeSessionGetBackupString, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(ContactBackup, Interface, Reached, tovraProcessBackupResult, TovraContactBackup *, (TovraSessionCtx *ctx, CFDataRef reply, int *errorCode, int *status)) \
    X(ContactBackup, Interface, Reached, freeTovraBackup, void, (TovraContactBackup *backup)) \
    X(ServerRequests, Interface, Reached, activeSessionLoginString, CFStringRef, (TovraSessionCtx *ctx, int *status, CFStringRef userId, bool relogin, uint8_t passwordChange, CFStringRef code, CFStringRef accessToken, CFStringRef refreshToken)) \
    X(ServerRequests, Interface, Reached, tovraLoginProcessResult, TovraLoginReceipt *, (TovraSessionCtx *ctx, CFDataRef reply, int *status)) \
    X(ServerRequests, Interface, Reached, freeTovraLoginReceipt, void, (TovraLoginReceipt *receipt)) \
    X(ServerRequests, Interface, Reached, tovraContextEncServerSessionBytes, int, (TovraContext *ctx, CFDataRef in, CFDataRef *out)) \
    X(ServerRequests, Interface, Reached, tovraContextDecServerSessionBytes, int, (TovraContext *ctx, CFDataRef in, CFDataRef *out)) \
    X(ServerRequests, Interface, Reached, activeSessionGetUserProfileString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef userIdClear, CFNumberRef profileTimeStamp, int *status)) \
    X(ServerRequests, Interface, Reached, activeSessionProcessGetUserProfileResponse, CFDictionaryRef, (TovraSessionCtx *ctx, CFDataRef reply, CFStringRef key, int *status, int *apiCode)) \
    X(ServerRequests, Interface, Reached, activeSessionSetUserProfileString, CFStringRef, (TovraSessionCtx *ctx, CFDataRef encryptedPicture, int *status)) \
    X(ServerRequests, Interface, Reached, activeSessionProcessSetUserProfileResponse, bool, (TovraSessionCtx *ctx, CFDataRef reply, int *status)) \
    X(ServerRequests, Interface, Reached, activeSessionGetSelfQueryString, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(ServerRequests, Interface, Reached, tovraSelfQueryResult, CFArrayRef, (CFDataRef reply, int *apiCode, int *status)) \
    X(ServerRequests, Interface, Reached, freeTovraUserSelfArray, void, (CFArrayRef devices)) \
    X(AccountRequests, Interface, Reached, activeSessionGetNetworkInfoString, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionGetNetworkInfoResult, TovraNetworkInvite *, (TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionGetNetworkInvitesString, CFStringRef, (TovraSessionCtx *ctx, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionGetNetworkInvitesResult, CFArrayRef, (TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)) \
    X(AccountRequests, Interface, Reached, freeNetworkInvite, void, (TovraNetworkInvite *invite)) \
    X(AccountRequests, Interface, Reached, freeNetworkInviteArray, void, (CFArrayRef invites)) \
    X(AccountRequests, Interface, Reached, activeSessionJoinNetworkString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef networkId, CFArrayRef ids, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionRefuseNetworkString, CFStringRef, (TovraSessionCtx *ctx, CFArrayRef ids, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionInviteUsersString, CFStringRef, (TovraSessionCtx *ctx, CFArrayRef phones, CFArrayRef emails, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionIDConnectString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef value, int type, int remove, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionIDConnectVerifyString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef value, CFStringRef code, int *status)) \
    X(AccountRequests, Interface, Reached, tovraIDConnectResult, int, (CFDataRef reply)) \
    X(AccountRequests, Interface, Reached, activeSessionSuspendAccountString, CFStringRef, (TovraSessionCtx *ctx, CFDataRef keyBlob, CFStringRef password, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionSuspendDeviceString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef appId, int *status)) \
    X(AccountRequests, Interface, Reached, tovraSuspendDeviceResult, int, (CFDataRef reply, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionGetConfirmTwoFactorString, CFStringRef, (TovraSessionCtx *ctx, bool disable, CFStringRef code)) \
    X(AccountRequests, Interface, Reached, activeSessionGetInitCallString, CFStringRef, (TovraSessionCtx *ctx, CFArrayRef userIds, int *status)) \
    X(AccountRequests, Interface, Reached, activeSessionGetInitCallResultJSON, CFStringRef, (TovraSessionCtx *ctx, CFDataRef reply, int *refused, int *status)) \
    X(AccountRequests, Interface, Reached, tovraEncryptServerRegistration, TovraRegistrationJson *, (CFStringRef requestJson)) \
    X(AccountRequests, Interface, Reached, tovraDecryptServerRegistration, CFStringRef, (CFDataRef reply, CFStringRef key)) \
    X(AccountRequests, Interface, Reached, tovraDestroyRegistrationJson, void, (TovraRegistrationJson *record)) \
    X(Registration, Interface, Reached, tovraInitEnterpriseRegistration, TovraRegistrationHandle *, (CFStringRef deviceId, bool newUser, CFDataRef deviceSettings, bool sync, bool rekey, bool optionB, CFStringRef userName, CFStringRef transactionId, CFStringRef passwordHash, TovraPreRegistrationRecord *preRegistration, int *status)) \
    X(Registration, Interface, Reached, tovraUpdateRegistration, int, (TovraRegistrationHandle *handle, CFStringRef userName, CFStringRef password, CFStringRef platform, CFStringRef deviceName)) \
    X(Registration, Interface, Reached, tovraCheckRegistrationString, TovraRegistrationJson *, (TovraRegistrationHandle *handle, int *status)) \
    X(Registration, Interface, Reached, tovraCheckRegistrationGetSaltString, TovraRegistrationJson *, (TovraRegistrationHandle *handle, int *status)) \
    X(Registration, Interface, Reached, tovraRegistrationProcessResult, int, (TovraRegistrationHandle *handle, CFDataRef reply)) \
    X(Registration, Interface, Reached, tovraRegistrationCheckGetSaltProcessResult, int, (TovraRegistrationHandle *handle, CFDataRef reply)) \
    X(Registration, Interface, Reached, tovraCommitRegistration, TovraRegReceipt *, (TovraRegistrationHandle *handle, int *status)) \
    X(Registration, Interface, Reached, freeTovraRegReceipt, void, (TovraRegReceipt *receipt)) \
    X(Registration, Interface, Reached, tovraRegistrationGetDeviceSalt, CFDataRef, (TovraRegistrationHandle *handle)) \
    X(Registration, Interface, Reached, tovraRegistrationGetStorageKeys, CFDataRef, (TovraRegistrationHandle *handle)) \
    X(Registration, Interface, Reached, tovraRegistrationGetStorageKeysWithPassword, CFDataRef, (TovraRegistrationHandle *handle, CFStringRef password)) \
    X(Registration, Own, Reached, tovraRegistrationGetPasswordChangeMaterialA, CFDataRef, (TovraRegistrationHandle *handle)) \
    X(Registration, Own, Reached, tovraRegistrationGetPasswordChangeMaterialB, CFDataRef, (TovraRegistrationHandle *handle)) \
    X(Registration, Own, Reached, tovraRegistrationGetFailureDetail, int, (TovraRegistrationHandle *handle)) \
    X(Registration, Own, Reached, tovraRegistrationIsLegacyUser, bool, (TovraRegistrationHandle *handle)) \
    X(Registration, Interface, Reached, tovraCloseRegistration, void, (TovraRegistrationHandle *handle)) \
    X(Registration, Interface, Reached, activeSessionInitPasswordChangeString, CFStringRef, (TovraSessionCtx *ctx, CFStringRef oldPassword, CFStringRef newPassword, CFDataRef materialA, CFDataRef materialB)) \
    X(Registration, Interface, Reached, activeSessionGet117MigrationString, CFStringRef, (TovraSessionCtx *ctx, CFDataRef seed, CFDataRef newRefreshKey, int *status)) \
    X(Provisioning, Interface, Reached, tovraProvisionUserString, TovraRegistrationJson *, (CFDictionaryRef values, CFDataRef verificationData)) \
    X(Provisioning, Interface, Reached, tovraProvisionUserProcessResult, CFDictionaryRef, (CFDataRef reply, CFStringRef text, CFStringRef key, int *status, int *apiCode)) \
    X(Provisioning, Own, Reached, tovraNodeKeyStoredForm, CFDataRef, (CFDataRef privateKey, CFDataRef signature)) \
    X(LegacyContacts, Own, Reached, tovraRegLegacyLoad, int, (CFStringRef libraryPath, CFStringRef legacyFolder, CFStringRef passphrase)) \
    X(LegacyContacts, Interface, Reached, tovraRegLegacyContactCount, int, (void)) \
    X(LegacyContacts, Interface, Reached, tovraRegLegacyContactAt, const tovra_legacy_contact *, (int index)) \
    X(LegacyContacts, Interface, Reached, tovraRegLegacyInit, void, (void)) \
    X(ContactBook, Interface, Reached, initContactBookEntry, TovraContactBookEntry *, (CFArrayRef emails, CFArrayRef phones, CFStringRef name, CFStringRef identifier)) \
    X(ContactBook, Interface, Reached, freeContactBookEntry, void, (TovraContactBookEntry *entry)) \
    X(ContactBook, Interface, Reached, activeSessionContactScanString, CFStringRef, (TovraSessionCtx *ctx, CFArrayRef entries, CFStringRef tag, int *status)) \
    X(ContactBook, Interface, Reached, activeSessionContactQueryString, CFStringRef, (TovraSessionCtx *ctx, const TovraContactBookEntry *entry, CFStringRef contactId, int *status)) \
    X(ContactBook, Interface, Reached, tovraContactQueryProcessResult, CFArrayRef, (TovraSessionCtx *ctx, CFDataRef reply, CFStringRef text, int *errorCode, int *status)) \
    X(ContactBook, Interface, Reached, activeSessionProcessQRCodes, CFArrayRef, (TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status)) \
    X(ContactBook, Interface, Reached, activeSessionFreeQRCodes, void, (CFArrayRef codes)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoGenKey, CFDataRef, (int version)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoManagerInit, TovraStreamCryptoManager *, (void)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoManagerFree, void, (TovraStreamCryptoManager **manager)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoManagerAddStream, void, (TovraStreamCryptoManager *manager, CFStringRef streamKey, CFDataRef callKey, int direction)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoManagerEncode, CFDataRef, (TovraStreamCryptoManager *manager, CFDataRef data, CFStringRef streamKey, uint32_t value, int reserved)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoManagerDecode, CFDataRef, (TovraStreamCryptoManager *manager, CFDataRef data, CFStringRef streamKey, uint32_t value, int reserved)) \
    X(StreamCrypto, Own, Reached, tovraStreamCryptoManagerReplayedFrames, int64_t, (TovraStreamCryptoManager *manager)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoManagerEncodeContactData, CFDataRef, (TovraStreamCryptoManager *manager, CFDataRef callKey, CFDataRef data)) \
    X(StreamCrypto, Interface, Reached, tovraStreamCryptoManagerDecodeContactData, CFDataRef, (TovraStreamCryptoManager *manager, CFDataRef callKey, CFDataRef data)) \
    X(FileCrypto, Interface, Reached, encodePlainFileGCM, int, (CFDataRef key, CFStringRef plainPath, CFStringRef cipherPath)) \
    X(FileCrypto, Interface, Reached, decodeCipherFileGCM, int, (CFDataRef key, CFStringRef cipherPath, CFStringRef plainPath)) \
    X(FileCrypto, Interface, Reached, encodePlainTextGCM, CFDataRef, (CFDataRef plain, CFDataRef key)) \
    X(FileCrypto, Interface, Reached, decodeCipherTextGCM, CFDataRef, (CFDataRef cipher, CFDataRef key)) \
    X(FileCrypto, Interface, Reached, getFileHashHexSHA512, CFStringRef, (CFStringRef path)) \
    X(StatusReplies, Interface, Reached, stringFromResult, CFStringRef, (CFDataRef reply)) \
    X(StatusReplies, Interface, Reached, tovraStatusFromString, int, (CFStringRef text)) \
    X(StatusReplies, Interface, Reached, tovraIsError, bool, (int status))

/* Every record the library hands out, with the one function that frees it (directly, or as the
   container that owns it). Usage: #define R(family, type, freeFunction) ... TOVRA_CORE_RECORDS(R). */
#define TOVRA_CORE_RECORDS(R) \
    R(Session, TovraSavedCtx, freeSavedCtx) \
    R(Session, TovraSessionCtx, logoutActiveSession) \
    R(DatabaseKey, TovraPasswordCache, freePasswordCache) \
    R(PreRegistration, TovraPreRegistrationRecord, tovraPreRegistrationDataFree) \
    R(Users, TovraAppStorage, freeTovraAppStorage) \
    R(Users, TovraUserStorage, TovraUserStorageFree) \
    R(Users, TovraUserInternal, TovraUserInternalFree) \
    R(Verification, TovraVerificationData, freeVerificationData) \
    R(MessageDownload, TovraInboxMetaStorage, freeInboxMetaStorage) \
    R(MessageDownload, TovraContextDecode, activeSessionCloseDecodeCtx) \
    R(MessageDownload, TovraDecodedPayload, activeSessionCloseDecodeCtx) \
    R(MessageDownload, TovraOutboxRecord, freeTovraOutbox) \
    R(MessageDownload, TovraKeygenReceipt, freeKeygenReceipt) \
    R(MessageDownload, TovraKeyPairRecord, freeKeygenReceipt) \
    R(MessageCompose, TovraUserValidatorMember, freeUserValidatorMemberArray) \
    R(MessageCompose, TovraComposeReceipt, freeTovraComposeReceipt) \
    R(MessageCompose, TovraMessagePostResponse, freeMessagePostResponse) \
    R(UserValidation, TovraUserValidatorResult, freeTovraUserValidatorResultArray) \
    R(ConvoBackup, TovraConvoBackupInfo, freeTovraConvoBackupInfo) \
    R(ConvoBackup, TovraConvoMemberPair, freeTovraConvoBackupInfo) \
    R(ConvoBackup, TovraConvoBackupReceipt, freeTovraConvoBackupReceipt) \
    R(ConvoBackup, TovraConvoBackupDownload, freeTovraConvoBackupDownload) \
    R(ContactBackup, TovraContactBackup, freeTovraBackup) \
    R(ServerRequests, TovraLoginReceipt, freeTovraLoginReceipt) \
    R(ServerRequests, TovraUserSelfDevice, freeTovraUserSelfArray) \
    R(ServerRequests, TovraUserSelfIdentity, freeTovraUserSelfArray) \
    R(AccountRequests, TovraNetworkInvite, freeNetworkInvite) \
    R(AccountRequests, TovraRegistrationJson, tovraDestroyRegistrationJson) \
    R(Registration, TovraRegistrationHandle, tovraCloseRegistration) \
    R(Registration, TovraRegReceipt, freeTovraRegReceipt) \
    R(ContactBook, TovraContactBookEntry, freeContactBookEntry) \
    R(StreamCrypto, TovraStreamCryptoManager, tovraStreamCryptoManagerFree)

/* Every call that builds a request text (returned, or in the record it returns), with the endpoint
   the text is posted to. tst_TovraCoreCallList holds, per entry, the test where the loopback
   deployment's server half reads that text and answers it. Usage: #define Q(name, endpoint) ...
   TOVRA_CORE_REQUESTS(Q). */
#define TOVRA_CORE_REQUESTS(Q) \
    Q(activeSessionDefaultServerHeaderString, "/getQRCode.php") \
    Q(activeSessionGetVerificationDataString, "/getVerificationData.php") \
    Q(activeSessionSetVerificationDataString, "/setVerificationData.php") \
    Q(activeSessionGenerateEcKeys, "/rotateKey.php") \
    Q(activeSessionMessageCheckString, "/newMessageCheck.php") \
    Q(activeSessionDownloadMsgString, "/downloadMessage.php") \
    Q(activeSessionAckMsgOpenString, "/newMessageCheck.php") \
    Q(activeSessionEncodeGetReceipt, "/postMessage.php") \
    Q(activeSessionGetUserValidationString, "/getUserInfo.php") \
    Q(activeSessionGetConvoUploadString, "/setGroupBackup.php") \
    Q(activeSessionGetConvoDownloadString, "/getGroupBackup.php") \
    Q(activeSessionSetBackupString, "/setContacts.php") \
    Q(activeSessionGetBackupString, "/getContacts.php") \
    Q(activeSessionLoginString, "/doLogin.php") \
    Q(activeSessionGetUserProfileString, "/getUserProfile.php") \
    Q(activeSessionSetUserProfileString, "/setUserProfile.php") \
    Q(activeSessionGetSelfQueryString, "/getSelfInfo.php") \
    Q(activeSessionGetNetworkInfoString, "/getNetworkInfo.php") \
    Q(activeSessionGetNetworkInvitesString, "/getNetworkInvites.php") \
    Q(activeSessionJoinNetworkString, "/joinNetwork.php") \
    Q(activeSessionRefuseNetworkString, "/refuseNetwork.php") \
    Q(activeSessionInviteUsersString, "/inviteUsers.php") \
    Q(activeSessionIDConnectString, "/linkExternalID.php") \
    Q(activeSessionIDConnectVerifyString, "/verifyUserRegistrationCode.php") \
    Q(activeSessionSuspendAccountString, "/doKill.php") \
    Q(activeSessionSuspendDeviceString, "/doSuspend.php") \
    Q(activeSessionGetConfirmTwoFactorString, "/confirmTwoFactor.php") \
    Q(activeSessionGetInitCallString, "/initCall.php") \
    Q(tovraEncryptServerRegistration, "/createAccount.php") \
    Q(tovraCheckRegistrationString, "/registerUserCheck.php") \
    Q(tovraCheckRegistrationGetSaltString, "/registerUserCheck.php") \
    Q(tovraCommitRegistration, "/registerUser.php") \
    Q(activeSessionInitPasswordChangeString, "/doChangePw.php") \
    Q(activeSessionGet117MigrationString, "/migrate_117.php") \
    Q(tovraProvisionUserString, "/provisionUser.php") \
    Q(activeSessionContactScanString, "/getXUsers.php") \
    Q(activeSessionContactQueryString, "/getXUsers.php")
// clang-format on

#endif /* TOVRA_PLATFORM_TOVRACORE_CALLLIST_H */
