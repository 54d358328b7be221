#pragma once
// Moves a user's root keys from a signed-in device to a new one over an ECDH exchange whose
// public key travels as base32 text. Used on the caller's thread.

#include "crypto/TovraCryptoHolders.h"
#include "crypto/tovra_ec_key.h"

#include <QCoreApplication>

class DeviceLinkCrypto
{
    Q_DECLARE_TR_FUNCTIONS(DeviceLinkCrypto)
public:
    explicit DeviceLinkCrypto(const QString &userName);
    DeviceLinkCrypto(const DeviceLinkCrypto &) = delete;
    DeviceLinkCrypto &operator=(const DeviceLinkCrypto &) = delete;

    qint32 resultCode() const { return m_resultCode; }
    // Base32 of this side's public key (215 characters for P-521).
    QByteArray exportTransferData() const;
    // Signed-in device: accountRootKeys are the serialised root keys of the signed-in account,
    // empty when nobody is signed in; they are read on first use and cached.
    TovraCryptoSealed exportRootKeys(
        const QByteArray &remotePublicKey, const QByteArray &accountRootKeys);
    // New device: the root keys the signed-in device sent, or null.
    TovraRootKeysPtr importRootKeys(
        const QByteArray &cipherData, const QByteArray &remotePublicKey);

    static QString deviceLinkResultText(qint32 code);

private:
    using EcdhCtxPtr = TovraRecordPtr<tovra_ecdh_cipher_ctx, tovra_ecdh_cipher_ctx_destroy>;
    using KdfMetaPtr = TovraRecordPtr<tovra_kdf_meta, tovra_kdf_meta_destroy>;
    KdfMetaPtr linkKdf() const;

    qint32 m_resultCode;
    tovra_crypto_engine m_engine;
    EcdhCtxPtr m_ecdh;
    QString m_userHash;
    TovraRootKeysPtr m_rootKeys;
};
