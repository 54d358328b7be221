#pragma once

// Verification data, verify info, word lists, QR codes, key uploads and conversation backup
// receipts (call convention of core/runtime/CFBridge.h).

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TovraConvoBackupReceipt;

// The video encrypted under a new verification-data key, which becomes the library's default
// verify info; empty on failure.
QByteArray tovraEncryptVerificationData(const QByteArray &data);
// Request texts of "/getVerificationData.php" (a user's video, user id in clear) and
// "/setVerificationData.php" (the encrypted video, which also travels as the form's "blob"); empty
// when *status is an error.
QString tovraVerificationDataGetRequestString(const QString &userId, int *status);
QString tovraVerificationDataSetRequestString(const QByteArray &encrypted, int *status);
// The video of a reply opened with the user's verification-data key, its version and the hash of
// the encrypted video (the form a verify info and a verification request carry); empty with
// *status the core status when it does not open.
QByteArray tovraVerificationDataResult(const QByteArray &reply, const QByteArray &key, int *version,
    int *status, QString *dataHash = nullptr);
// Makes the library's default verify info the session's own; the info's bytes, empty when none.
QByteArray tovraCommitDefaultVerifyInfo();
// Installs a "vinfo" text pushed from another own device; the default info's bytes afterwards.
QByteArray tovraSetVerifyInfo(const QString &text);
// Of the session's own verify info; empty when there is none.
QString tovraContextVerifyDataHash();
QByteArray tovraContextVerifyDataKey();
// The key-verification phrase of the data; empty (and logged) when the library makes none.
QStringList tovraWordsFromData(const QByteArray &data);
// Loads the word list file (one word a line); false when it cannot be read or is refused.
bool tovraLoadWordList(const QString &path);
// The parts of a conversation backup receipt ("json_secure" text and "blob"); frees the receipt.
bool tovraTakeConvoBackupReceipt(TovraConvoBackupReceipt *receipt, QString *text, QByteArray *blob);
// The server API code of a key upload reply; *status the core status.
int tovraKeyUploadResult(const QByteArray &reply, int *status);
// The codes of a "/getQRCode.php" reply; *apiCode the server code, *status the core status.
QStringList tovraQRCodesResult(const QByteArray &reply, int *apiCode, int *status);
