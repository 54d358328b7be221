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
QByteArray digestRounds(const QByteArray &data, int rounds, const QByteArray &salt,
                        uint32_t digestId);

QByteArray hexToBytes(const QString &hex);
QString bytesToHex(const QByteArray &bytes);
QByteArray randomBytes(int count);
QByteArray randomCipherKey();
QByteArray rawKeyToCipherKey(const QByteArray &rawKey);

QByteArray cipherWithKey(const QByteArray &data, const QByteArray &serialisedKey);
QByteArray decipherWithKey(const QByteArray &data, const QByteArray &serialisedKey);

// The device seal of the key-cache files: the data enciphered under a fresh random key (returned as
// `key`), that result enciphered again under the device's system key. The system key is the
// SHA-256 of the system identifier alone, so the caches open before the device salt is read.
// Empty on failure.
TovraCryptoSealed sealForDevice(const QByteArray &data, const tovra_device_info *deviceInfo);
TovraCryptoSealed sealForDevice(const QByteArray &data, const TovraCryptoDeviceInfo &deviceInfo);
// The data of sealForDevice; empty when either layer does not open.
QByteArray openForDevice(const TovraCryptoSealed &sealed, const tovra_device_info *deviceInfo);
QByteArray openForDevice(const TovraCryptoSealed &sealed, const QString &systemIdentifier);

TovraCryptoSealed sealTextForDevice(const QString &text, const TovraCryptoDeviceInfo &deviceInfo);
// Empty when the storage keys cannot be serialised.
TovraCryptoSealed sealStorageKeysForDevice(const TovraCryptoContext &context);
QByteArray cipherWithLocalStorageKey(const TovraCryptoContext &context, const QByteArray &data);
QByteArray cipherWithLocalStorageKey(const TovraCryptoContext &context, const QString &text);
QByteArray cipherWithRemoteStorageKey(const TovraCryptoContext &context, const QByteArray &data);
QByteArray cipherWithRemoteStorageKey(const TovraCryptoContext &context, const QString &text);

// A key pair signed by the context's node identity; null on failure.
std::unique_ptr<TovraCryptoECKey> generateEphemeralKeyPair(const TovraCryptoContext &context,
                                                           quint32 identifier);
