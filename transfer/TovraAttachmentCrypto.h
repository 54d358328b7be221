#pragma once

#include <QByteArray>
#include <QString>

// Attachments are encrypted with a per-file key before upload and decrypted after download. key is
// the file key (32 bytes, or its hex form as a file message carries it). Re-entrant: called from
// the thread pool, the file-transfer worker and the GUI thread.

// The lower-case hex SHA-512 of the written cipher file; empty on failure.
QString encryptFileGCM(const QByteArray &key, const QString &plainPath, const QString &cipherPath);
// The same for bytes already in memory (a voice memo); empty on failure or for no bytes.
QString encryptBytesToFileGCM(
    const QByteArray &key, const QByteArray &plainBytes, const QString &cipherPath);
// True when the cipher file opened under key; plainPath is only written (or replaced) then.
bool decryptFileGCM(const QByteArray &key, const QString &cipherPath, const QString &plainPath);
// True with the plain bytes when the cipher file opened under key. False when the file cannot be
// read or does not open: a failed decryption is never reported as an empty success.
bool decryptFileToBytesGCM(
    const QByteArray &key, const QString &cipherPath, QByteArray &plainBytes);
