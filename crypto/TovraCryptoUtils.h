#pragma once
// Free functions over the crypto library for registration and device linking: hashing, byte
// utilities and enciphering with serialised keys. Each builds the default engine itself.

#include "crypto/TovraCryptoHolders.h"

#include <memory>

class TovraCryptoContext;

// Lower-case hex of the rounds rule over the UTF-8 text with SHA-256; empty for empty text.
QString hashTextHex(const QString &text, int rounds, const QByteArray &salt);
QString deviceIdentifierHash(const QString &text);
QString deviceLinkHashText(const QString &text);
// 1 round: digest(data || salt); n >= 2: one digest over n copies of (data || salt) in a row.
// Empty data is hashed like any other (an empty file has a digest); empty only on failure, which
// `errorText` names (rounds below 1, an unknown digest).
QByteArray digestRounds(const QByteArray &data, int rounds, const QByteArray &salt,
    uint32_t digestId, QString *errorText = nullptr);

QByteArray hexToBytes(const QString &hex);
QString bytesToHex(const QByteArray &bytes);
QByteArray randomBytes(int count);
QByteArray randomCipherKey();
QByteArray rawKeyToCipherKey(const QByteArray &rawKey);

// The enciphering calls refuse empty data before any work, and say so in `errorText`: a zero-length
// ciphertext could not be told from a failed decipher on the way back. Callers that can hold empty
// data (an empty file, an empty text) must check for it. Empty result only on failure.
QByteArray cipherWithKey(
    const QByteArray &data, const QByteArray &serialisedKey, QString *errorText = nullptr);
QByteArray decipherWithKey(const QByteArray &data, const QByteArray &serialisedKey);

// The device seal of the key-cache files: the data enciphered under a fresh random key (returned as
// `key`), that result enciphered again under the device's system key. The system key is the
// SHA-256 of the system identifier alone, so the caches open before the device salt is read.
// Empty on failure (empty data is refused), named in `errorText`.
TovraCryptoSealed sealForDevice(
    const QByteArray &data, const tovra_device_info *deviceInfo, QString *errorText = nullptr);
TovraCryptoSealed sealForDevice(
    const QByteArray &data, const TovraCryptoDeviceInfo &deviceInfo, QString *errorText = nullptr);
// The data of sealForDevice; empty when either layer does not open.
QByteArray openForDevice(const TovraCryptoSealed &sealed, const tovra_device_info *deviceInfo);
QByteArray openForDevice(const TovraCryptoSealed &sealed, const QString &systemIdentifier);

TovraCryptoSealed sealTextForDevice(
    const QString &text, const TovraCryptoDeviceInfo &deviceInfo, QString *errorText = nullptr);
// Empty when the storage keys cannot be serialised.
TovraCryptoSealed sealStorageKeysForDevice(const TovraCryptoContext &context);
// Empty data is refused like cipherWithKey's, named in `errorText`.
QByteArray cipherWithLocalStorageKey(
    const TovraCryptoContext &context, const QByteArray &data, QString *errorText = nullptr);
QByteArray cipherWithLocalStorageKey(
    const TovraCryptoContext &context, const QString &text, QString *errorText = nullptr);
QByteArray cipherWithRemoteStorageKey(
    const TovraCryptoContext &context, const QByteArray &data, QString *errorText = nullptr);
QByteArray cipherWithRemoteStorageKey(
    const TovraCryptoContext &context, const QString &text, QString *errorText = nullptr);

// A key pair signed by the context's node identity; null on failure.
std::unique_ptr<TovraCryptoECKey> generateEphemeralKeyPair(
    const TovraCryptoContext &context, quint32 identifier);
