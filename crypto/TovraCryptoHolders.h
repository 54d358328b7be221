/*
 * Declares owners for device info, EC keys, identity chains, storage keys and root keys. Each
 * keeps the library record in a smart pointer beside byte copies made at construction: the getters
 * serve Qt code, while record() lends the raw pointer to further library calls. The chain and
 * root-key holders contain EC key holders built on copied records. Validity is fixed at
 * construction, and an invalid holder can still be asked for its values, which are then empty.
 */
#pragma once
// Holders that own a crypto-library record and keep copies of its bytes for the Qt side.
// Each is used on the caller's thread only.

#include "crypto/TovraCryptoRecord.h"
#include "crypto/tovra_identity.h"

#include <QString>

// Data encrypted twice, with what is needed to undo it. Sealing for a device encrypts under a
// fresh random key, then encrypts that result under the device's system key, so opening takes this
// struct and the system key. Both fields stay empty when sealing fails.
struct TovraCryptoSealed
{
    // The outer layer; for device sealing it has to be opened with the system key before the key
    // below applies.
    QByteArray cipherData;
    // Serialised key of the inner layer, a cipher id followed by the key bytes, not the bare key.
    QByteArray key;
};

using TovraDeviceInfoPtr = TovraRecordPtr<tovra_device_info, tovra_device_info_destroy>;
using TovraEcKeyPtr = TovraRecordPtr<tovra_ec_key, tovra_ec_key_destroy>;
using TovraChainPtr = TovraRecordPtr<tovra_identity_chain, tovra_identity_chain_destroy>;
using TovraStorageKeysPtr = TovraRecordPtr<tovra_storage_keys, tovra_storage_keys_destroy>;
using TovraRootKeysPtr = TovraRecordPtr<tovra_root_keys, tovra_root_keys_destroy>;

class TovraCryptoDeviceInfo
{
public:
    // Derives from the UTF-8 identifier with salt, or generates a new 64-byte salt when it is
    // empty.
    TovraCryptoDeviceInfo(const QString &systemIdentifier, const QByteArray &salt);
    explicit TovraCryptoDeviceInfo(tovra_device_info *info); // takes ownership
    TovraCryptoDeviceInfo(const TovraCryptoDeviceInfo &) = delete;
    TovraCryptoDeviceInfo &operator=(const TovraCryptoDeviceInfo &) = delete;

    bool isValid() const { return bool(m_info); }
    // After a generated salt, read it here and keep it: the constructor above derives from a given
    // salt only when it is not empty.
    QByteArray salt() const { return m_salt; }
    QByteArray systemHash() const { return m_systemHash; }
    QByteArray messageProtocolId() const { return m_messageProtocolId; }
    QByteArray serverCommunicationId() const { return m_serverCommunicationId; }
    // Serialised cipher-0 key whose bytes are the system hash.
    QByteArray systemKey() const { return m_systemKey; }
    // Borrowed: valid while the holder lives, and null when isValid() is false.
    const tovra_device_info *record() const { return m_info.get(); }

private:
    void load();

    QByteArray m_salt;
    QByteArray m_systemHash;
    QByteArray m_messageProtocolId;
    QByteArray m_serverCommunicationId;
    QByteArray m_systemKey;
    TovraDeviceInfoPtr m_info;
};

// One EC key with its raw public and private bytes. A null key is allowed and gives an invalid
// holder with empty bytes, which other holders use as a placeholder.
class TovraCryptoECKey
{
public:
    // Takes ownership of key; signature is the 143-byte form or empty.
    TovraCryptoECKey(tovra_ec_key *key, qint32 identifier = 0, const QByteArray &signature = {});
    TovraCryptoECKey(const TovraCryptoECKey &) = delete;
    TovraCryptoECKey &operator=(const TovraCryptoECKey &) = delete;

    bool isValid() const { return bool(m_key); }
    // Stays 0 unless the creator passes one, as generateEphemeralKeyPair() does; 0 therefore does
    // not tell an unnumbered key from key 0.
    qint32 identifier() const { return m_identifier; }
    QByteArray signature() const { return m_signature; }
    QByteArray publicKey() const { return m_publicKey; }
    QByteArray privateKey() const { return m_privateKey; }
    const tovra_ec_key *record() const { return m_key.get(); }

private:
    qint32 m_identifier;
    QByteArray m_signature;
    QByteArray m_publicKey;
    QByteArray m_privateKey;
    TovraEcKeyPtr m_key;
};

// Root and node of an identity chain. The holder is either complete or invalid: a record missing
// one of the two is released by the constructor.
class TovraCryptoIdentityChain
{
public:
    explicit TovraCryptoIdentityChain(tovra_identity_chain *chain); // takes ownership
    TovraCryptoIdentityChain(const TovraCryptoIdentityChain &) = delete;
    TovraCryptoIdentityChain &operator=(const TovraCryptoIdentityChain &) = delete;

    bool isValid() const { return bool(m_chain); }
    // Valid to call even on an invalid chain, where it returns a key holder that is itself
    // invalid.
    const TovraCryptoECKey &nodeKey() const { return *m_nodeKey; }
    const TovraCryptoECKey &rootKey() const { return *m_rootKey; }
    // Hex text of the identifier bytes, two characters per byte.
    QString rootIdentifier() const { return m_rootIdentifier; }
    QString nodeIdentifier() const { return m_nodeIdentifier; }
    const tovra_identity_chain *record() const { return m_chain.get(); }

private:
    std::unique_ptr<TovraCryptoECKey> m_nodeKey;
    std::unique_ptr<TovraCryptoECKey> m_rootKey;
    QString m_rootIdentifier;
    QString m_nodeIdentifier;
    TovraChainPtr m_chain;
};

class TovraCryptoStorageKeys
{
public:
    // Check isValid() afterwards: input that yields no record is not reported in any other way.
    explicit TovraCryptoStorageKeys(const QByteArray &serialised);
    explicit TovraCryptoStorageKeys(tovra_storage_keys *keys); // takes ownership
    TovraCryptoStorageKeys(const TovraCryptoStorageKeys &) = delete;
    TovraCryptoStorageKeys &operator=(const TovraCryptoStorageKeys &) = delete;

    bool isValid() const { return bool(m_keys); }
    QByteArray localKey() const { return m_localKey; }
    QByteArray remoteKey() const { return m_remoteKey; }
    const tovra_storage_keys *record() const { return m_keys.get(); }

private:
    // Refreshes the copies below from m_keys, so it has to follow the assignment of the record.
    void load();

    QByteArray m_localKey;
    QByteArray m_remoteKey;
    TovraStorageKeysPtr m_keys;
};

// The account's root keys: the signing key as its own holder and the two storage roots in
// serialised form. The record remains the owner of the originals.
class TovraCryptoRootKeys
{
public:
    explicit TovraCryptoRootKeys(tovra_root_keys *keys); // takes ownership
    TovraCryptoRootKeys(const TovraCryptoRootKeys &) = delete;
    TovraCryptoRootKeys &operator=(const TovraCryptoRootKeys &) = delete;

    bool isValid() const { return bool(m_keys); }
    const TovraCryptoECKey &signingKey() const { return *m_signingKey; }
    QByteArray nodeStorageRoot() const { return m_nodeStorageRoot; }
    QByteArray remoteStorageRoot() const { return m_remoteStorageRoot; }
    const tovra_root_keys *record() const { return m_keys.get(); }

private:
    std::unique_ptr<TovraCryptoECKey> m_signingKey;
    QByteArray m_nodeStorageRoot;
    QByteArray m_remoteStorageRoot;
    TovraRootKeysPtr m_keys;
};
