/*
 * Our own core library in place of the closed one: local keys, users, conversations and messages.
 * Plain C interface over CoreFoundation Lite values and records of its own.
 *
 * Ownership (unless a function says otherwise in its comment):
 *  - every CF value returned is owned by the caller (one count, give it back with CFRelease),
 *    "Get" functions included: CF's Get rule does not apply to this library's own functions;
 *  - every record returned is freed only with its matching free function, never with CFRelease;
 *  - inputs are never kept without a retain of their own and never released by the library.
 * Status: an int out-parameter, 1 = success; tovraIsError tells an error. Nothing here throws,
 * aborts or logs a secret. Every function may be called from any thread.
 */
#ifndef TOVRA_PLATFORM_TOVRACORE_H
#define TOVRA_PLATFORM_TOVRACORE_H

#include "platform/cflite/CFLite.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Handles --------------------------------------------------------------------------------- */

/* The session handle and its inner context are one object: activeSessionGetActiveContext returns
   the handle itself. Freed only by logoutActiveSession. A handle that was logged out gives -6. */
typedef struct TovraSessionCtx TovraSessionCtx;
typedef TovraSessionCtx TovraContext;
/* The stored account values of initSavedCtxDisk; freed with freeSavedCtx. */
typedef struct TovraSavedCtx TovraSavedCtx;

/* ---- Product --------------------------------------------------------------------------------- */

void tovraProductSetProductType(int productType);
int tovraProductGetProductType(void);

/* ---- Value encryption with the session's local storage key ----------------------------------- */

CFDataRef activeSessionEncryptBytes(TovraSessionCtx *ctx, CFDataRef data, int *status);
CFDataRef activeSessionDecryptBytes(TovraSessionCtx *ctx, CFDataRef data, int *status);
CFDataRef activeSessionEncryptString(TovraSessionCtx *ctx, CFStringRef text, int *status);
CFStringRef activeSessionDecryptString(TovraSessionCtx *ctx, CFDataRef data, int *status);
/* number: read as a 64-bit value (any CF number type). */
CFDataRef activeSessionEncryptNumber(TovraSessionCtx *ctx, CFNumberRef number, int *status);
/* A new number of type 10 holding the value, or the default's value when data is empty or does not
   decrypt (status -19 then). */
CFNumberRef activeSessionDecryptNumber(
    TovraSessionCtx *ctx, CFDataRef data, CFNumberRef defaultValue, int *status);

/* A new copy of blob (no caller produces a wrapped form). */
CFDataRef decodeServerText(CFDataRef blob, CFDataRef serverHash);
/* Hex digest of the password for decodeServerText only; never sent or logged. */
CFStringRef getServerHash(CFStringRef password);
/* NULL when the passphrase does not open contents. */
CFStringRef tovraCryptoDecryptConfiguration(CFStringRef passphrase, CFDataRef contents);
/* bcrypt "$2y$15$" with a 22-character salt; NULL and -2 for any other salt. */
CFStringRef authHashCreate(CFStringRef password, CFStringRef salt, int *status);
/* PEM "PUBLIC KEY" texts; P-521 keys are kept, others skipped; an empty or NULL array resets. */
void tovraCryptoSetServerKeys(CFArrayRef pemKeys);
/* 32 random bytes. */
CFDataRef randomGCMKey(void);
/* Standard Base64 with padding; NULL for NULL or empty data. */
CFStringRef tovraBase64Encode(CFDataRef data);

/* ---- Database key and key caches ------------------------------------------------------------- */

/* Two values of a device cache: cipherData goes to "skd.tvr"/"dkd.tvr", key to "skc.tvr"/"dkc.tvr".
   Freed with freePasswordCache (which releases both values). */
typedef struct TovraPasswordCache
{
    CFDataRef cipherData;
    CFDataRef key;
} TovraPasswordCache;

/* 64 lower-case hex digits, the same for every blob of the same storage keys; NULL and -7 when the
   password does not open the blob, NULL and -8 when the blob is not a sealed key record at all. */
CFStringRef tovraDataBaseKeyPasswordToDBKey(CFStringRef password, CFDataRef keyBlob, int *status);
TovraPasswordCache *activeSessionCreateCachedKeys(TovraSessionCtx *ctx, int *status);
/* No session needed (ctx may be NULL). keyFile = "skc.tvr", cipherFile = "skd.tvr". Returns the
   serialised storage keys, which only tovraDataBaseCachedKeysToDBKey reads. */
CFDataRef activeSessionGetCachedKeysWithCache(
    TovraSessionCtx *ctx, CFDataRef keyFile, CFDataRef cipherFile, CFStringRef sid, int *status);
CFStringRef tovraDataBaseCachedKeysToDBKey(CFDataRef storageKeys, int *status);
TovraPasswordCache *activeSessionCreatePasswordCache(
    TovraSessionCtx *ctx, CFStringRef text, int *status);
/* No session needed (ctx may be NULL). keyFile = "dkc.tvr", cipherFile = "dkd.tvr". */
CFStringRef activeSessionGetPasswordWithCache(
    TovraSessionCtx *ctx, CFDataRef keyFile, CFDataRef cipherFile, CFStringRef sid, int *status);
void freePasswordCache(TovraPasswordCache *cache);
/* 1 when the password opens keyBlob and the blob holds the active session's storage keys; the
   session is not disturbed. */
int unlockSessionWithPassword(CFStringRef password, CFDataRef keyBlob);

/* ---- Session ----------------------------------------------------------------------------------
 */

/* Keeps its own counts of the values (the caller still releases its own). 1 or an error. */
int initSavedCtxDisk(TovraSavedCtx **saved, CFDataRef userName, CFDataRef appID,
    CFDataRef refreshKey, CFDataRef ePrivateKey, CFDataRef userSigningKey, CFNumberRef lastAPID,
    CFDataRef verifyInfo, void *reserved);
void freeSavedCtx(TovraSavedCtx *saved);
/* Opens the account with the password-sealed key blob; -7 for a wrong password. The new session
   becomes the process-wide active one. Freed with logoutActiveSession. */
TovraSessionCtx *initSessionWithSavedCtxGenNewContext(TovraSavedCtx *saved, CFNumberRef build,
    CFStringRef sid, CFDataRef deviceSettings, CFStringRef password, CFStringRef unused,
    CFDataRef keyBlob, int *status);
/* As above with the storage keys of activeSessionGetCachedKeysWithCache. */
TovraSessionCtx *initSessionWithStorageKeys(TovraSavedCtx *saved, CFNumberRef build,
    CFStringRef sid, CFDataRef deviceSettings, CFDataRef storageKeys, int *status);
/* Ends and frees the session (NULL tolerated); every later call with it gives -6. */
void logoutActiveSession(TovraSessionCtx *ctx);
/* Borrowed: the handle itself (owned by the session). */
TovraContext *activeSessionGetActiveContext(TovraSessionCtx *ctx, int *status);
CFStringRef activeSessionGetAppID(TovraSessionCtx *ctx, int *status);
CFStringRef activeSessionGetUsername(TovraSessionCtx *ctx, int *status);
/* The session's bare request text: the identity header alone, for requests whose endpoint says
   everything ("json_secure" of "/getQRCode.php"). */
CFStringRef activeSessionDefaultServerHeaderString(TovraSessionCtx *ctx, int *status);
CFStringRef tovraContextGetAppID(TovraContext *ctx);
/* Hex of this device's message protocol id. */
CFStringRef tovraContextGetDevID(TovraContext *ctx);
CFStringRef tovraContextGetUserNameHash(TovraContext *ctx);
/* The user signing key's public data (134 bytes); NULL without a session. */
CFDataRef tovraContextGetUserSigningKey(TovraContext *ctx);
CFDataRef tovraContextGetUserSigningKeyHash(TovraContext *ctx);

/* ---- Pre-registration ------------------------------------------------------------------------ */

struct tovra_ec_key;
/* userSigningKey must stay the first member: callers test it for NULL. */
typedef struct TovraPreRegistrationRecord
{
    struct tovra_ec_key *userSigningKey;
} TovraPreRegistrationRecord;

/* *holder receives a new record (a record already there is freed first). */
void tovraPreRegistrationDataInit(TovraPreRegistrationRecord **holder);
void tovraPreRegistrationDataFree(TovraPreRegistrationRecord **holder);
/* Creates the key once; later calls keep it. */
void tovraPreRegistrationDataNewUserSigningKey(TovraPreRegistrationRecord **holder);
CFDataRef tovraPreRegistrationGetUserSigningKeyHash(TovraPreRegistrationRecord *record);

/* ---- Users and devices ----------------------------------------------------------------------- */

/* A device record. Freed with freeTovraAppStorage, or with the user storage holding it. */
typedef struct TovraAppStorage
{
    void *owner;
    CFStringRef appIDHash;
    CFDataRef appIDSec;
    CFDataRef pubKey; /* serialised identity chain */
    CFDataRef pubKey2; /* device id */
    CFDataRef ecSigningKeySig; /* the node identity's signature */
    CFDataRef transientData1; /* serialised ephemeral key pair handed out by the server */
    CFDataRef transientData2;
    CFDataRef transientData4;
    CFDataRef transientData3;
    int verified;
} TovraAppStorage;

/* Members the program reads and writes directly; devices is NULL or an array without callbacks of
   TovraAppStorage* that TovraUserStorageFree frees (the program may put its own array there). */
typedef struct TovraUserStorage
{
    void *owner;
    CFDataRef userIDSec;
    CFStringRef userIDHash;
    CFDataRef userAlias;
    CFStringRef userAliasHash;
    CFMutableArrayRef devices;
    CFDataRef userNameSec;
    CFDataRef signingKey;
    int verified;
    int starred;
    int hidden;
    int blocked;
    int networkFlag;
    CFDataRef uspsSec;
    CFStringRef customName;
    CFStringRef userIdClear; /* library's own */
} TovraUserStorage;

typedef struct TovraUserInternal
{
    CFStringRef userId;
    CFStringRef userIDHash;
    CFStringRef userName;
} TovraUserInternal;

/* *out receives a new record holding its own counts of the values. 1 or an error. */
int initTovraApp(TovraAppStorage **out, void *owner, CFDataRef appIDSec, CFStringRef appIDHash,
    CFDataRef pubKey, CFDataRef pubKey2, CFDataRef ecSigningKeySig, CFDataRef transientData1,
    CFDataRef transientData2, CFDataRef transientData4, CFDataRef transientData3);
int intFromNumber(CFNumberRef number);
/* Offline record for a bare name; its userIDHash is what the server's records of that user carry.
 */
TovraUserStorage *activeSessionCreateUserWithUsername(
    TovraSessionCtx *ctx, CFStringRef name, int *status);
TovraUserStorage *activeSessionImportUserStorage(TovraSessionCtx *ctx, CFStringRef userIdClear,
    CFDataRef userIDSec, CFDataRef userAlias, CFDataRef userNameSec, CFStringRef userAliasHash,
    CFDataRef userSigningKey, CFDataRef uspsSec, void *reserved, int networkFlag,
    CFStringRef customName, int *status);
TovraUserInternal *activeSessionDecodeUser(
    TovraSessionCtx *ctx, const TovraUserStorage *user, int *status);
void TovraUserInternalFree(TovraUserInternal *record);
/* The same 64 hex digits on every client for the same (case-insensitive) name. */
CFStringRef activeSessionGetSecureAlias(TovraSessionCtx *ctx, int *status, CFStringRef name);
CFStringRef activeSessionGetUpdatedSecureAlias(
    TovraSessionCtx *ctx, CFStringRef newName, CFStringRef userIdClear);
CFDataRef activeSessionGetUserSigningKey(
    TovraSessionCtx *ctx, const TovraUserStorage *user, int *status);
CFDataRef activeSessionGetUserSigningKeyHash(
    TovraSessionCtx *ctx, const TovraUserStorage *user, int *status);
/* The signed-in user with this device. */
TovraUserStorage *activeSessionGetSelfUser(TovraSessionCtx *ctx, int *status);
TovraUserStorage *getTovraUserStorageWithUserID(TovraContext *ctx, CFStringRef userId, int *status);
/* Frees the record and its devices, and sets *user to NULL. */
void TovraUserStorageFree(TovraUserStorage **user);
/* Frees every TovraUserStorage* of the array, then the array. */
void TovraUserStorageFreeArray(CFArrayRef users);
void freeTovraAppStorage(TovraAppStorage *app);

/* ---- Word lists ------------------------------------------------------------------------------ */

/* 16,384 words (a trailing CR is dropped); false for a shorter list. */
bool wordMongerInit(CFArrayRef lines);
/* Nine words for the data, from successive 14-bit fields of its SHA-256; NULL before
   wordMongerInit. Array of CF strings (CF callbacks). */
CFArrayRef wordMongerDataToWords(CFDataRef data);

/* ---- Verification video and verify info ------------------------------------------------------ */

/* The verify info holds a verification-data key and the hash of the video it encrypts, sealed for
   the devices of one account (the server stores and forwards it without reading it). */

typedef struct TovraVerificationData
{
    CFDataRef data; /* the video */
    int version;
    CFStringRef
        hash; /* lower-case hex SHA-256 of the encrypted video, as the verify info holds it */
} TovraVerificationData;

/* Encrypts data under a new verification-data key, which becomes the process-wide default verify
   info (until the next call, tovraContextVerifySetVInfo or the end of the active session). *out
   receives the encrypted bytes, NULL on failure. No session needed. Returns 1 or an error. */
int encVerificationData(CFDataRef data, CFDataRef *out, void *reserved);
/* Request text of "/getVerificationData.php" for a user's video (user id in clear). */
CFStringRef activeSessionGetVerificationDataString(
    TovraSessionCtx *ctx, CFStringRef userId, int *status);
/* Key first, no session handle: the reply is read with the process-wide session. key = the 32-byte
   verification-data key. *out receives a new record (NULL on failure; free it with
   freeVerificationData). -19 when the reply or the video does not open, -1 for a refusing reply. */
void getVerificationDataResult(
    CFDataRef key, CFDataRef reply, TovraVerificationData **out, int *status);
void freeVerificationData(TovraVerificationData *data);
/* Request text of "/setVerificationData.php"; the form's "blob" is encryptedVideo itself. The text
   carries the default verify info sealed for this account; -2 when the default does not describe
   encryptedVideo (it must come from the last encVerificationData). */
CFStringRef activeSessionSetVerificationDataString(
    TovraSessionCtx *ctx, CFDataRef encryptedVideo, int *status);
/* The default verify info sealed for the active session's account (the bytes the account stores
   as verifyInfo); NULL when there is none or no session. */
CFDataRef tovraVerifyGetDefaultInfo(void);
/* Makes the default verify info the session's own. 1, or -2 without a default. */
int tovraContextCommitVerifyInfo(TovraContext *actx);
/* Installs the Base64 "vinfo" text pushed from another device of the account; it also becomes the
   default. Text that does not open for this account changes nothing (-19). */
int tovraContextVerifySetVInfo(TovraContext *actx, CFStringRef videoInfoText);
/* Of the session's own verify info; NULL when there is none. */
CFStringRef tovraContextVerifyGetDataHashFromInfo(TovraContext *actx);
CFDataRef tovraContextVerifyGetDataKeyFromInfo(TovraContext *actx);
/* No session handle: the reply is read with the process-wide session. Returns the server API code
   (-1 when unreadable); status 1 only for a readable reply with code 0, -19 when unreadable. */
int activeSessionProcessIntResponse(CFDataRef reply, int *status);

/* ---- Conversations --------------------------------------------------------------------------- */

/* isRoom: "S" + 32 hex; no users: "G" + 32 hex; one user: the one-to-one id, the same on both
   sides. users = array of TovraUserStorage* (kept by the caller). */
CFStringRef activeSessionGenerateVGroupID(
    TovraSessionCtx *ctx, CFArrayRef users, bool isRoom, int *status);

/* ---- Messages: key pairs, check, download, decode ------------------------------------------- */

/* A message to decode. sender is set only in check results (owned by the record). */
typedef struct TovraInboxMetaStorage
{
    CFStringRef msgID;
    CFStringRef vGroupID;
    CFStringRef type; /* decimal text */
    int64_t timestamp;
    int usec;
    CFStringRef senderAppID; /* hash */
    CFStringRef senderUserID; /* hash */
    int64_t readTimestamp;
    TovraUserStorage *sender;
    CFDataRef bodyKey;
} TovraInboxMetaStorage;

typedef struct TovraDecodedPayload
{
    int type;
    int64_t ttl;
    int64_t bor;
    CFStringRef vGroupID;
    CFDataRef body; /* serialised MessageBody */
} TovraDecodedPayload;

typedef struct TovraContextDecode
{
    CFDataRef messageKey;
    TovraDecodedPayload payload;
} TovraContextDecode;

typedef struct TovraOutboxRecord
{
    int64_t timestamp;
    CFStringRef type;
    CFDataRef messageKey;
    CFStringRef msgID;
    int64_t ttl;
    int64_t bor;
    CFStringRef senderUserID;
    CFStringRef senderAppID;
} TovraOutboxRecord;

typedef struct TovraKeyPairRecord
{
    int64_t identifier;
    CFDataRef privateKey; /* DER */
    CFDataRef publicKey; /* serialised signed ephemeral key pair */
} TovraKeyPairRecord;

typedef struct TovraKeygenReceipt
{
    CFArrayRef keyPairs; /* TovraKeyPairRecord*, freed with the receipt */
    CFStringRef uploadText;
    CFNumberRef lastAPID; /* 64-bit */
    int fallback;
} TovraKeygenReceipt;

/* Key pairs with identifiers above the account's lastAPID; the first is the new fallback key when
   fallback is set. count: a number of at least 1. */
TovraKeygenReceipt *activeSessionGenerateEcKeys(
    TovraSessionCtx *ctx, CFNumberRef count, bool fallback, CFNumberRef time, int *status);
void freeKeygenReceipt(TovraKeygenReceipt *receipt);
/* Returns the server API code; status 1 when the reply was readable. */
int tovraGetKeyUploadResult(CFDataRef reply, int *status);

CFStringRef activeSessionMessageCheckString(TovraSessionCtx *ctx, int *status);
/* Array without callbacks of TovraInboxMetaStorage* (each with its sender); free with
   freeInboxMetaStorageArray. */
CFArrayRef tovraMessageCheckResults(
    TovraSessionCtx *ctx, CFDataRef reply, int *status, int *apiCode);
void freeInboxMetaStorageArray(CFArrayRef metas);
CFStringRef activeSessionDownloadMsgString(TovraSessionCtx *ctx, int *status, CFStringRef msgID);
/* The server API code of a download reply (0 = carries a message); no session argument. */
int tovraMsgDownloadErrorCheck(CFDataRef downloaded);

/* *out receives a new record (NULL on failure); returns 1 or an error. */
int initTovraInboxMetaStorage(CFStringRef notUsed, CFStringRef msgID, CFStringRef vGroupID,
    CFNumberRef timestamp, CFNumberRef usec, CFStringRef type, void *reserved1,
    CFStringRef senderUserID, CFStringRef senderAppID, void *reserved2, void *reserved3,
    TovraContext *actx, void *reserved4, CFDataRef bodyKey, CFNumberRef readTimestamp,
    TovraInboxMetaStorage **out);
void freeInboxMetaStorage(TovraInboxMetaStorage *meta);

/* Opens the decode context of meta->msgID over the download reply or pushed body. Refuses (-23) a
   packet whose signature does not verify under the sender device's chain, whose chain does not
   lead to the sender user's signing key (and to key when given), or whose device is not the
   sender's. -20 when a context for the id is open. Inputs stay the caller's. */
int activeSessionOpenDecodeCtx(TovraContext *actx, const TovraInboxMetaStorage *meta,
    const TovraUserStorage *sender, const TovraAppStorage *senderApp, CFDataRef payload,
    CFDataRef key);
int activeSessionCloseDecodeCtx(TovraContext *actx, CFStringRef msgID);
/* Identifier of this device's key pair that unlocks the message; -1 when there is none. */
CFNumberRef activeSessionDecodeCtxGetKeyID(TovraContext *actx, CFStringRef msgID, int *status);
/* Borrowed: owned by the decode context until activeSessionCloseDecodeCtx. NULL privateKey: the
   meta's bodyKey unlocks. */
TovraContextDecode *activeSessionDecodeCtxUnlock(
    TovraContext *actx, CFStringRef msgID, CFDataRef privateKey);
/* An own message sent from another device of this account, as an outbox. */
TovraOutboxRecord *activeSessionDecodeConvertOutbox(
    TovraContext *actx, CFStringRef msgID, CFNumberRef timestamp, CFStringRef type, int *status);
void freeTovraOutbox(TovraOutboxRecord *outbox);
CFStringRef activeSessionAckMsgOpenString(
    TovraSessionCtx *ctx, CFStringRef msgID, CFNumberRef destructTime, int *status);
/* Out order: API code, then status. The cleanup time (s); <= 0 on failure. */
CFNumberRef tovraOpenMsgAckResult(TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status);
/* A stub to download again; NULL when an id is shorter than 32 characters or the key than 32
   bytes. */
TovraInboxMetaStorage *tovraMessageCreateFromTITF(TovraSessionCtx *ctx, CFStringRef vGroupID,
    CFStringRef msgID, CFStringRef msgType, CFDataRef msgKey, CFStringRef senderUserIDHash,
    CFStringRef senderAppIDHash, CFNumberRef timestamp);

/* ---- Messages: composition ------------------------------------------------------------------ */

typedef struct TovraUserValidatorMember
{
    CFStringRef userId;
    CFDataRef signingKey;
} TovraUserValidatorMember;

typedef struct TovraComposeReceipt
{
    CFDataRef messageKey;
    CFDataRef blob; /* the packet, form part "blob" */
    CFStringRef request; /* form part "json_secure" */
} TovraComposeReceipt;

typedef struct TovraMessagePostResponse
{
    CFStringRef msgID;
    int64_t timestamp;
    int usec;
} TovraMessagePostResponse;

int initTovraUserValidatorMember(
    TovraUserValidatorMember **out, CFStringRef userIdClear, CFDataRef signingKey);
/* Frees every TovraUserValidatorMember* of the array, then the array. */
void freeUserValidatorMemberArray(CFArrayRef members);

/* A new handle; NULL and *error on failure. The context lives until the session ends. */
CFStringRef activeSessionBeginEncode(
    TovraSessionCtx *ctx, CFStringRef type, CFStringRef vGroupID, int *error);
int activeSessionEncodeSetTTL(TovraSessionCtx *ctx, CFNumberRef ttl, CFStringRef handle);
int activeSessionEncodeSetBOR(TovraSessionCtx *ctx, CFNumberRef bor, CFStringRef handle);
int activeSessionEncodeSetData(TovraSessionCtx *ctx, CFDataRef body, CFStringRef handle);
/* user carries exactly the devices to address (devices[i]->transientData1 = the handed-out key).
   1 added; -31 a device whose chain does not lead to the user's signing key or whose key is not
   signed by that device (nothing added); -33 the user's key differed from the expected one in the
   session's last validation naming that user with an expected key (nothing added); -34 no device.
   The caller keeps user. */
int activeSessionEncodeAddRecipient(
    TovraSessionCtx *ctx, const TovraUserStorage *user, CFStringRef handle);
/* Fixes the temporary id and time (needs the body: -2 without); with recipients already added
   it also encodes the message and fixes its key, else the key is empty until the receipt. */
TovraOutboxRecord *activeSessionEncodeGetOutbox(
    TovraSessionCtx *ctx, int *error, CFNumberRef now, CFStringRef handle);
/* Encodes the message for every recipient added so far (-34 without any; a recipient added after
   an earlier receipt gives a new packet and message key); fixes the temporary id when no outbox
   did. validators (TovraUserValidatorMember*, may be NULL): a recipient whose signing key differs
   from its member's gives -33. */
TovraComposeReceipt *activeSessionEncodeGetReceipt(TovraSessionCtx *ctx, int *error,
    CFNumberRef appClockTime, CFStringRef handle, CFArrayRef validators);
void freeTovraComposeReceipt(TovraComposeReceipt *receipt);
/* Out order: status, then API code. */
TovraMessagePostResponse *tovraPostMessageResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *status, int *apiCode);
void freeMessagePostResponse(TovraMessagePostResponse *response);

/* ---- User validation --------------------------------------------------------------------------
 */

/* One answer of a validation: the server's record of a user with the devices it lists now (each
   with the key handed out for it in transientData1), or none; code 0 = fine, otherwise the server's
   code for that user. */
typedef struct TovraUserValidatorResult
{
    TovraUserStorage *user; /* NULL when the server returned no record */
    int code;
} TovraUserValidatorResult;

/* Begins the validation named handle (any text unique among the caller's live validations; a
   validation already under that handle is replaced). users: TovraUserStorage* to validate, in
   order (kept by the caller; their devices are not needed). validators: TovraUserValidatorMember*
   or NULL: a user whose key in the answer differs from its member's is remembered as failed (see
   activeSessionEncodeAddRecipient) until a later validation finds the expected key again. -2 for
   no users, a user without id or an empty handle. */
int activeSessionBeginUserValidationUpdate(TovraSessionCtx *ctx, CFArrayRef users,
    CFArrayRef validators, CFStringRef handle, bool flag1, bool flag2, bool flag3);
/* Looks up one user by name. -2 for an empty name or handle. */
int activeSessionBeginUserValidationSearch(
    TovraSessionCtx *ctx, CFStringRef userName, CFNumberRef searchMode, CFStringRef handle);
/* Request text of "/getUserInfo.php" for the validation; -2 for an unknown handle. */
CFStringRef activeSessionGetUserValidationString(
    TovraSessionCtx *ctx, CFStringRef handle, int *status);
/* Out order: status, then API code. Array without callbacks of TovraUserValidatorResult*, free it
   with freeTovraUserValidatorResultArray; NULL when the reply does not open (-19), answers another
   request or names a user not asked for (-19), or the handle is unknown (-2). The validation ends
   with a reply that was read. An update answers the users in the order asked; a search gives one
   result for a known name (every record of its results is of that name). */
CFArrayRef tovraUserValidationResults(
    TovraSessionCtx *ctx, CFStringRef handle, CFDataRef reply, int *status, int *apiCode);
/* Frees every result with its user record, then the array. */
void freeTovraUserValidatorResultArray(CFArrayRef results);

/* ---- Conversation backup --------------------------------------------------------------------- */

typedef struct TovraConvoMemberPair
{
    CFStringRef userId;
    CFStringRef userName;
} TovraConvoMemberPair;

/* Made by the program for an upload, by the library for a download; either way allocated with
   malloc/calloc (members with calloc too) so that freeTovraConvoBackupInfo frees it: it releases
   every CF member, frees members and the record. moderators: CF strings (CF callbacks). */
typedef struct TovraConvoBackupInfo
{
    int type; /* 0 one-to-one, 1 room, 2 group */
    TovraConvoMemberPair *members;
    int memberCount;
    CFStringRef vGroupID;
    CFNumberRef lifetime;
    CFStringRef title;
    CFStringRef roomPurpose;
    CFArrayRef moderators;
    intptr_t reserved1;
    intptr_t reserved2;
    CFNumberRef burnOnRead;
} TovraConvoBackupInfo;

typedef struct TovraConvoBackupReceipt
{
    CFStringRef request; /* "json_secure" */
    CFDataRef blob; /* "blob" */
} TovraConvoBackupReceipt;

typedef struct TovraConvoBackupDownload
{
    CFArrayRef entries; /* TovraConvoBackupInfo*, each freed by the caller with
                           freeTovraConvoBackupInfo; the array with the download */
} TovraConvoBackupDownload;

/* records: TovraConvoBackupInfo* (kept by the caller). -2 when a record is not valid (no members,
   an empty member id or moderator, an unknown type or id, a lifetime <= 0, a burn-on-read < 0,
   more than one peer in a one-to-one). The blob is sealed for the account's devices only. */
TovraConvoBackupReceipt *activeSessionGetConvoUploadString(
    TovraSessionCtx *ctx, CFArrayRef records, CFNumberRef backupTime, int *status);
void freeTovraConvoBackupReceipt(TovraConvoBackupReceipt *receipt);
/* Uses the process-wide session. Returns the server API code. */
int activeSessionProcessConvoUploadResponse(CFDataRef reply, void *unused, int *status);
CFStringRef activeSessionGetConvoDownloadString(TovraSessionCtx *ctx, int *status);
/* -19 when the backup was not sealed for this account. */
TovraConvoBackupDownload *activeSessionProcessConvoDownloadResponse(
    TovraSessionCtx *ctx, CFDataRef reply, void *unused, int *status);
void freeTovraConvoBackupInfo(TovraConvoBackupInfo *entry);
/* Frees the array, not the entries. */
void freeTovraConvoBackupDownload(TovraConvoBackupDownload *download);

/* ---- Contact backup -------------------------------------------------------------------------- */

typedef struct TovraContactBackup
{
    CFNumberRef version;
    CFArrayRef users; /* TovraUserStorage*, freed with the backup */
    CFDataRef uploadData;
} TovraContactBackup;

/* users: TovraUserStorage* exported with their attributes (kept by the caller). */
TovraContactBackup *activeSessionCreateBackup(
    TovraSessionCtx *ctx, CFArrayRef users, CFNumberRef time, int *status);
CFDataRef activeSessionGetBackupUploadData(
    TovraSessionCtx *ctx, int *status, TovraContactBackup *backup);
/* Status is the third argument. */
CFStringRef activeSessionSetBackupString(
    TovraSessionCtx *ctx, CFDataRef blob, int *status, CFNumberRef time, CFNumberRef userCount);
CFStringRef activeSessionGetBackupString(TovraSessionCtx *ctx, int *status);
/* The upload reply (version only) or a downloaded backup (version and users). */
TovraContactBackup *tovraProcessBackupResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *errorCode, int *status);
void freeTovraBackup(TovraContactBackup *backup);

/* ---- Sign-in, server session bytes, profile and self query (TovraCoreRequests.cpp) ---------- */

/* The sign-in receipt, one member per receipt position (1-34). Strings, data and numbers are NULL
   when the reply did not carry them; syncList is an array of CF strings (CF callbacks). */
typedef struct TovraLoginReceipt
{
    CFNumberRef serverTime; /* 1, seconds since 1970 */
    int updateAvailable; /* 2 */
    int upgradeRequired; /* 3 */
    int flag4; /* 4 */
    int unlockState; /* 5 */
    int value6, value7, value8; /* 6-8 */
    CFStringRef loginMessage; /* 9 */
    CFArrayRef syncList; /* 10 */
    int value11; /* 11 */
    int integer12; /* 12 */
    int networkVersion; /* 13 */
    int accountState; /* 14: 1 password changed elsewhere, 2 device suspended */
    CFNumberRef number15; /* 15 */
    CFStringRef switchboardAddress; /* 16 */
    CFStringRef switchboardToken; /* 17 */
    CFStringRef storage18, storage19, storage20, storage21; /* 18-21 */
    CFStringRef value22, value23; /* 22-23 */
    CFStringRef networkId; /* 24 */
    int messageSuppressed; /* 25 */
    CFDataRef verifyInfo; /* 26 */
    CFStringRef userSettings; /* 27, "{}" when absent */
    CFNumberRef number28; /* 28 */
    CFStringRef directoryServerAddress; /* 29 */
    CFStringRef text30; /* 30 */
    int furtherStepPending; /* 31 */
    CFStringRef ssoText32, ssoText33; /* 32-33 */
    int migrationFlag; /* 34 */
} TovraLoginReceipt;

/* Request text of "/doLogin.php". Proposes a fresh server session key, sealed under a key derived
   from the account's refresh key; the session adopts it only from an accepting receipt. Optional
   texts may be NULL. */
CFStringRef activeSessionLoginString(TovraSessionCtx *ctx, int *status, CFStringRef userId,
    bool relogin, uint8_t passwordChange, CFStringRef code, CFStringRef accessToken,
    CFStringRef refreshToken);
/* *status receives the server API code (0 = accepted; 9 when the reply does not open under the
   proposed key). NULL when there is no readable receipt. */
TovraLoginReceipt *tovraLoginProcessResult(TovraSessionCtx *ctx, CFDataRef reply, int *status);
void freeTovraLoginReceipt(TovraLoginReceipt *receipt);
/* The bytes sealed for / opened from the server under the session key; non-zero on success, *out
   then holds a new value. */
int tovraContextEncServerSessionBytes(TovraContext *ctx, CFDataRef in, CFDataRef *out);
int tovraContextDecServerSessionBytes(TovraContext *ctx, CFDataRef in, CFDataRef *out);

/* Request text of "/getUserProfile.php". */
CFStringRef activeSessionGetUserProfileString(
    TovraSessionCtx *ctx, CFStringRef userIdClear, CFNumberRef profileTimeStamp, int *status);
/* Dictionary string -> CF string ("profile_image": CF data); *apiCode = the server code (0, 2, 20).
   key is accepted and ignored. */
CFDictionaryRef activeSessionProcessGetUserProfileResponse(
    TovraSessionCtx *ctx, CFDataRef reply, CFStringRef key, int *status, int *apiCode);

/* Request text of "/setUserProfile.php"; the form's "blob" is encryptedPicture itself (the picture
   sealed with tovraContextEncServerSessionBytes), which the text binds by its hash. NULL or empty
   data asks the server to remove the picture. */
CFStringRef activeSessionSetUserProfileString(
    TovraSessionCtx *ctx, CFDataRef encryptedPicture, int *status);
/* True with status 1 for a reply that accepts the picture; a refusing reply gives false and -1, one
   that does not open -19. */
bool activeSessionProcessSetUserProfileResponse(TovraSessionCtx *ctx, CFDataRef reply, int *status);

typedef struct TovraUserSelfIdentity
{
    CFStringRef value;
    int type;
    int confirmed;
} TovraUserSelfIdentity;

typedef struct TovraUserSelfDevice
{
    CFStringRef appId;
    CFStringRef description;
    CFStringRef deviceType;
    CFStringRef deviceId;
    int suspended;
    int64_t lastLogin;
    CFMutableArrayRef identities; /* TovraUserSelfIdentity*; only the first device lists them */
} TovraUserSelfDevice;

/* Request text of "/getSelfInfo.php". */
CFStringRef activeSessionGetSelfQueryString(TovraSessionCtx *ctx, int *status);
/* Array without callbacks of TovraUserSelfDevice*; free with freeTovraUserSelfArray. */
CFArrayRef tovraSelfQueryResult(CFDataRef reply, int *apiCode, int *status);
void freeTovraUserSelfArray(CFArrayRef devices);

/* ---- Account security and network membership (TovraCoreAccount.cpp), call initiation
   (TovraCoreInitCall.cpp) ---------------------------------------------------------------------- */

/* One network as the server describes it (its information or an invitation to it). image is the
   picture as a data text ("data:image/png;base64,..."), NULL when there is none; admins holds the
   administrators' e-mail addresses (CF strings, CF callbacks). Freed with freeNetworkInvite. */
typedef struct TovraNetworkInvite
{
    CFStringRef networkId;
    CFStringRef name;
    CFNumberRef version;
    CFStringRef image;
    CFArrayRef admins;
} TovraNetworkInvite;

/* Request text of "/getNetworkInfo.php". */
CFStringRef activeSessionGetNetworkInfoString(TovraSessionCtx *ctx, int *status);
/* *apiCode = the server code; status 1 for a reply that opened. NULL when the reply names no
   network. */
TovraNetworkInvite *activeSessionGetNetworkInfoResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status);
/* Request text of "/getNetworkInvites.php". */
CFStringRef activeSessionGetNetworkInvitesString(TovraSessionCtx *ctx, int *status);
/* Array without callbacks of TovraNetworkInvite* (free with freeNetworkInviteArray); a reply that
   refuses gives NULL with status -1 and its code in *apiCode. */
CFArrayRef activeSessionGetNetworkInvitesResult(
    TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status);
void freeNetworkInvite(TovraNetworkInvite *invite);
void freeNetworkInviteArray(CFArrayRef invites);
/* "/joinNetwork.php": ids are CF strings passed through to the server. -2 for an empty id. */
CFStringRef activeSessionJoinNetworkString(
    TovraSessionCtx *ctx, CFStringRef networkId, CFArrayRef ids, int *status);
/* "/refuseNetwork.php"; -2 for no id. */
CFStringRef activeSessionRefuseNetworkString(TovraSessionCtx *ctx, CFArrayRef ids, int *status);
/* "/inviteUsers.php"; -2 when both lists are empty. */
CFStringRef activeSessionInviteUsersString(
    TovraSessionCtx *ctx, CFArrayRef phones, CFArrayRef emails, int *status);

/* "/linkExternalID.php": type 1 e-mail, 2 phone; remove 1 unlinks. -2 for an empty value or
   another type. */
CFStringRef activeSessionIDConnectString(
    TovraSessionCtx *ctx, CFStringRef value, int type, int remove, int *status);
/* "/verifyUserRegistrationCode.php"; -2 for an empty value or code. */
CFStringRef activeSessionIDConnectVerifyString(
    TovraSessionCtx *ctx, CFStringRef value, CFStringRef code, int *status);
/* The server code of a link, unlink or verify reply (0 = done); 9 when the reply does not open. */
int tovraIDConnectResult(CFDataRef reply);
/* "/doKill.php": keyBlob = the proof of the account password from the registration check; the
   password itself is never sent. -2 for an empty proof or password. */
CFStringRef activeSessionSuspendAccountString(
    TovraSessionCtx *ctx, CFDataRef keyBlob, CFStringRef password, int *status);
/* "/doSuspend.php" for one device of the account; -2 for an empty app id. */
CFStringRef activeSessionSuspendDeviceString(TovraSessionCtx *ctx, CFStringRef appId, int *status);
/* The server code of a suspend reply; -1 and status -19 when the reply does not open. */
int tovraSuspendDeviceResult(CFDataRef reply, int *status);
/* "/confirmTwoFactor.php" (no status: NULL on failure). */
CFStringRef activeSessionGetConfirmTwoFactorString(
    TovraSessionCtx *ctx, bool disable, CFStringRef code);

/* "/initCall.php" for the call's other participants (CF strings); -2 for none. */
CFStringRef activeSessionGetInitCallString(TovraSessionCtx *ctx, CFArrayRef userIds, int *status);
/* The JSON text {"state": {"roomURI", "eventId"}} of an accepting reply. A refusing reply gives
   NULL with status 1 and *refused 1; one that does not open NULL with -19. */
CFStringRef activeSessionGetInitCallResultJSON(
    TovraSessionCtx *ctx, CFDataRef reply, int *refused, int *status);

/* The registration envelope: the request JSON sealed for the first server registration key
   (tovraCryptoSetServerKeys). jsonSecure and jsonId are the form parts "json_secure" and
   "json_id"; json is the request with every value replaced by "<redacted>" (safe to log); key
   opens the reply. Freed with tovraDestroyRegistrationJson. */
typedef struct TovraRegistrationJson
{
    CFStringRef jsonSecure;
    CFStringRef jsonId;
    CFStringRef json;
    CFStringRef key;
} TovraRegistrationJson;

/* NULL without a registration key or for a text that is not a JSON object. */
TovraRegistrationJson *tovraEncryptServerRegistration(CFStringRef requestJson);
/* The reply's JSON text; NULL when it does not open under key. */
CFStringRef tovraDecryptServerRegistration(CFDataRef reply, CFStringRef key);
void tovraDestroyRegistrationJson(TovraRegistrationJson *record);

/* ---- Registration of password accounts (TovraCoreRegistration.cpp) --------------------------- */

/* One registration of a user name, a password and this device: opened, fed, checked with the
   server, then committed. Closed with tovraCloseRegistration (NULL tolerated). */
typedef struct TovraRegistrationHandle TovraRegistrationHandle;

/* The commit's result. request* are the form parts of the registration request ("json" is the
   request with its values redacted, safe to log); the account members are what initSavedCtxDisk
   reads back; the starting key pair becomes the device's fallback key (identifier, private DER,
   serialised signed public key pair). Freed with freeTovraRegReceipt. */
typedef struct TovraRegReceipt
{
    CFStringRef requestJsonSecure;
    CFStringRef requestJsonId;
    CFStringRef requestJson;
    CFDataRef userName; /* sealed with the local storage key, as every sealed member below */
    CFDataRef appID;
    CFDataRef ePrivateKey; /* stored form: the node key with the signature it was registered with */
    CFDataRef userSigningKey;
    CFDataRef refreshKey;
    CFNumberRef lastAPID; /* 64-bit */
    CFDataRef verifyInfo;
    CFDataRef rootKeys;
    int64_t keyIdentifier;
    CFDataRef keyPrivate;
    CFDataRef keyPublic;
} TovraRegReceipt;

/* deviceSettings: the device salt of "ds.tvr" or NULL. rekey must be exactly true or false.
   preRegistration: its user signing key becomes the new account's signing key. *status: 1 or an
   error (the handle is still returned on error, for tovraCloseRegistration). */
TovraRegistrationHandle *tovraInitEnterpriseRegistration(CFStringRef deviceId, bool newUser,
    CFDataRef deviceSettings, bool sync, bool rekey, bool optionB, CFStringRef userName,
    CFStringRef transactionId, CFStringRef passwordHash,
    TovraPreRegistrationRecord *preRegistration, int *status);
/* -2 for an empty user name or a password shorter than 4 characters. */
int tovraUpdateRegistration(TovraRegistrationHandle *handle, CFStringRef userName,
    CFStringRef password, CFStringRef platform, CFStringRef deviceName);
/* The check request ("key" opens its reply); freed with tovraDestroyRegistrationJson. The check
   of an existing user needs the salt step first (-2 otherwise). */
TovraRegistrationJson *tovraCheckRegistrationString(TovraRegistrationHandle *handle, int *status);
TovraRegistrationJson *tovraCheckRegistrationGetSaltString(
    TovraRegistrationHandle *handle, int *status);
/* The server's code for the last request built (check or registration): 0 accepted, 6 the user
   name exists, 13 the password was refused (failure detail set), 15 last used elsewhere; -2 for a
   reply that does not open or answers another request. */
int tovraRegistrationProcessResult(TovraRegistrationHandle *handle, CFDataRef reply);
int tovraRegistrationCheckGetSaltProcessResult(TovraRegistrationHandle *handle, CFDataRef reply);
/* After an accepted check: creates (new user) or restores (an existing account) this device's keys.
   NULL with an error status otherwise. */
TovraRegReceipt *tovraCommitRegistration(TovraRegistrationHandle *handle, int *status);
void freeTovraRegReceipt(TovraRegReceipt *receipt);
/* After a commit; NULL before. */
CFDataRef tovraRegistrationGetDeviceSalt(TovraRegistrationHandle *handle);
/* The storage keys sealed with the registration password (the database key blob). */
CFDataRef tovraRegistrationGetStorageKeys(TovraRegistrationHandle *handle);
/* The same storage keys sealed with another password: the same database key. */
CFDataRef tovraRegistrationGetStorageKeysWithPassword(
    TovraRegistrationHandle *handle, CFStringRef password);
/* After an accepted check of an existing account: A = the recovery material the password seals,
   B = the proof of the password. NULL before. Both go to activeSessionInitPasswordChangeString. */
CFDataRef tovraRegistrationGetPasswordChangeMaterialA(TovraRegistrationHandle *handle);
CFDataRef tovraRegistrationGetPasswordChangeMaterialB(TovraRegistrationHandle *handle);
/* The attempts left that came with a refused password (code 13); -1 otherwise or without handle. */
int tovraRegistrationGetFailureDetail(TovraRegistrationHandle *handle);
bool tovraRegistrationIsLegacyUser(TovraRegistrationHandle *handle);
void tovraCloseRegistration(TovraRegistrationHandle *handle);

/* Request text of "/doChangePw.php": the recovery material of A re-sealed with newPassword, a new
   salt and proof, and the proof B of oldPassword. Empty (NULL) when A does not open with
   oldPassword or there is no session. */
CFStringRef activeSessionInitPasswordChangeString(TovraSessionCtx *ctx, CFStringRef oldPassword,
    CFStringRef newPassword, CFDataRef materialA, CFDataRef materialB);
/* Request text of "/migrate_117.php" for an account of the older server API: the new refresh key
   sealed under a key derived from the account's seed. The reply is read with
   activeSessionProcessIntResponse. */
CFStringRef activeSessionGet117MigrationString(
    TovraSessionCtx *ctx, CFDataRef seed, CFDataRef newRefreshKey, int *status);
/* ---- Provisioning and device records -------------------------------------------------------- */

/* One step of the self-provisioning of a company account ("/provisionUser.php"): the step's values
   (CFString keys; CFString, 32-bit or 64-bit CFNumber values; others are skipped) and the encoded
   verification data or NULL, sealed like a registration request (the request binds the blob by its
   digest). Freed with tovraDestroyRegistrationJson; "json" has every value redacted. NULL for an
   empty or NULL dictionary, or without a registration key. */
TovraRegistrationJson *tovraProvisionUserString(CFDictionaryRef values, CFDataRef verificationData);
/* The reply of a provisioning step opened with key (the record's "key"); text is unused (NULL).
   *apiCode gets the server code (a short plain reply is a bare code), *status 1 when the reply
   was read, -19 when it does not open. The reply's fields as a dictionary (CFString keys; CFString,
   64-bit CFNumber or, for {"data": Base64} values, CFData values); NULL unless it opened. */
CFDictionaryRef tovraProvisionUserProcessResult(
    CFDataRef reply, CFStringRef text, CFStringRef key, int *status, int *apiCode);

/* The stored form of a node private key with the signature its node was registered with (tag,
   length, key, signature): the account's ePrivateKey before sealing, so that a session rebuilds
   the registered chain instead of signing it anew. NULL when either part is empty. */
CFDataRef tovraNodeKeyStoredForm(CFDataRef privateKey, CFDataRef signature);

/* ---- Contacts of an older client generation ------------------------------------------------- */

/* The legacy migrator's contact record (migrator/lumomigrator.h): id, alias, name buffers, then
   the hidden and starred bytes. */
typedef struct tovra_legacy_contact tovra_legacy_contact;

/* Loads the legacy migrator library from libraryPath and reads the contact list the older client
   left in legacyFolder (the legacy blob "contacts.tvl") with the user's passphrase. The list
   replaces any offered before; the library stays loaded until tovraRegLegacyInit. Returns the
   number of contacts offered, -16 when the library, one of its functions or the file is missing,
   -19 when the list does not decode (a wrong passphrase included). */
int tovraRegLegacyLoad(CFStringRef libraryPath, CFStringRef legacyFolder, CFStringRef passphrase);
/* 0 when nothing is offered. */
int tovraRegLegacyContactCount(void);
/* Borrowed until tovraRegLegacyInit; NULL out of range. */
const tovra_legacy_contact *tovraRegLegacyContactAt(int index);
/* Ends the legacy state: the offered contacts are released and the count is 0 again. */
void tovraRegLegacyInit(void);
/* ---- Contact book lookups and QR codes (TovraCoreContacts.cpp), call set-up
 * (TovraCoreInitCall.cpp) */

/* One address-book entry; values are the record's own counts. Freed with freeContactBookEntry. */
typedef struct TovraContactBookEntry
{
    CFArrayRef emails; /* CF strings; empty strings kept */
    CFArrayRef phones;
    CFStringRef name;
    CFStringRef identifier;
} TovraContactBookEntry;

/* NULL arrays count as empty. */
TovraContactBookEntry *initContactBookEntry(
    CFArrayRef emails, CFArrayRef phones, CFStringRef name, CFStringRef identifier);
void freeContactBookEntry(TovraContactBookEntry *entry);
/* Request text of "/getXUsers.php" over the entries (TovraContactBookEntry*, kept by the caller),
   tagged with tag; the reply echoes the tag. -2 for no entries or an empty tag. */
CFStringRef activeSessionContactScanString(
    TovraSessionCtx *ctx, CFArrayRef entries, CFStringRef tag, int *status);
/* The same for one entry, tagged with contactId. */
CFStringRef activeSessionContactQueryString(
    TovraSessionCtx *ctx, const TovraContactBookEntry *entry, CFStringRef contactId, int *status);
/* The users owning the addresses asked for: array without callbacks of TovraUserStorage*, free it
   with TovraUserStorageFreeArray. *errorCode = the server code. NULL and -19 for a reply that does
   not open or answers another tag than text. */
CFArrayRef tovraContactQueryProcessResult(
    TovraSessionCtx *ctx, CFDataRef reply, CFStringRef text, int *errorCode, int *status);

/* The codes of a "/getQRCode.php" reply (the first one is shown for the authenticator app); free
   with activeSessionFreeQRCodes. Out order: API code, then status. NULL without codes. */
CFArrayRef activeSessionProcessQRCodes(
    TovraSessionCtx *ctx, CFDataRef reply, int *apiCode, int *status);
void activeSessionFreeQRCodes(CFArrayRef codes);

/* ---- Call stream crypto ---------------------------------------------------------------------- */

/* Per-call media encryption under a 32-byte call key. A stream is registered once per stream key
   with its direction: own streams are only encoded, remote streams only decoded. A call key of
   another length (the empty key of a keyless call included) registers the stream keyless: every
   operation on it fails. Encoded media is exactly TOVRA_STREAM_OVERHEAD bytes longer than the
   plain data; value (the packet's descriptor value, the sender's frame counter) must be the same
   on both sides. Each remote stream keeps a replay window over the values it opened: a value
   already opened, or TOVRA_STREAM_REPLAY_WINDOW or more below the highest opened, fails without
   being decrypted and is counted. Registering a remote stream again under the same key keeps its
   window. */
typedef struct TovraStreamCryptoManager TovraStreamCryptoManager;
enum {
    TOVRA_STREAM_OWN = 0,
    TOVRA_STREAM_REMOTE = 1,
    TOVRA_STREAM_OVERHEAD = 29,
    TOVRA_STREAM_REPLAY_WINDOW = 512,
    /* The call key's one length, for whoever checks a key before a session starts too. */
    TOVRA_CALL_KEY_LENGTH = 32
};

/* A new random call key; version 1 is the only one (NULL for others). */
CFDataRef tovraStreamCryptoGenKey(int version);
TovraStreamCryptoManager *tovraStreamCryptoManagerInit(void);
/* Frees *manager and sets it to NULL. */
void tovraStreamCryptoManagerFree(TovraStreamCryptoManager **manager);
/* Registers or replaces streamKey. */
void tovraStreamCryptoManagerAddStream(
    TovraStreamCryptoManager *manager, CFStringRef streamKey, CFDataRef callKey, int direction);
/* NULL on failure (unknown or keyless stream, wrong direction, empty data, reserved not 0). */
CFDataRef tovraStreamCryptoManagerEncode(TovraStreamCryptoManager *manager, CFDataRef data,
    CFStringRef streamKey, uint32_t value, int reserved);
/* NULL also when the data was changed or does not belong to this stream, key or value, and when
   the replay window refuses value. */
CFDataRef tovraStreamCryptoManagerDecode(TovraStreamCryptoManager *manager, CFDataRef data,
    CFStringRef streamKey, uint32_t value, int reserved);
/* How many frames the replay windows of all remote streams refused; 0 for NULL. */
int64_t tovraStreamCryptoManagerReplayedFrames(TovraStreamCryptoManager *manager);
/* Participant names under a key of their own derived from callKey; NULL on failure. */
CFDataRef tovraStreamCryptoManagerEncodeContactData(
    TovraStreamCryptoManager *manager, CFDataRef callKey, CFDataRef data);
CFDataRef tovraStreamCryptoManagerDecodeContactData(
    TovraStreamCryptoManager *manager, CFDataRef callKey, CFDataRef data);

/* ---- File encryption (attachments) ----------------------------------------------------------- */

/* key: the file key, 32 raw bytes or their 64 hex digits (the form a file message carries). The
   file form is the cipher result without ciphertext (id | IV | tag) followed by the ciphertext, so
   the buffer calls read and write the same bytes. */
/* Non-zero on success; cipherPath is written only when the whole file was encrypted and nothing
   was at cipherPath before. */
int encodePlainFileGCM(CFDataRef key, CFStringRef plainPath, CFStringRef cipherPath);
/* Non-zero on success. Plaintext reaches plainPath only after the tag was checked; an existing
   plainPath is replaced then, and left as it was on any failure. */
int decodeCipherFileGCM(CFDataRef key, CFStringRef cipherPath, CFStringRef plainPath);
/* The cipher bytes of plain (plain first); NULL on failure or for empty plain. */
CFDataRef encodePlainTextGCM(CFDataRef plain, CFDataRef key);
/* The plain bytes; NULL when the cipher does not open under key (also for an empty plaintext). */
CFDataRef decodeCipherTextGCM(CFDataRef cipher, CFDataRef key);
/* Lower-case hex SHA-512 of the file's bytes; NULL when it cannot be read. */
CFStringRef getFileHashHexSHA512(CFStringRef path);

/* ---- Short status replies (single sign-on requests) ------------------------------------------ */

/* The text of a reply of at most 2 bytes (the server's bare status); NULL for an empty or longer
   reply. */
CFStringRef stringFromResult(CFDataRef reply);
/* The server API code such a text names (decimal); 9 ("result data is not valid") for anything that
   is no number, so that a garbled status never reads as success. */
int tovraStatusFromString(CFStringRef text);

#ifdef __cplusplus
}
#endif

#endif /* TOVRA_PLATFORM_TOVRACORE_H */
