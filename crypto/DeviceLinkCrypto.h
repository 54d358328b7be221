#pragma once
// Moves a user's root keys from a signed-in device to a new one over an ECDH exchange whose
// public key travels as base32 text. Used on the caller's thread.

#include "crypto/TovraCryptoHolders.h"
#include "crypto/tovra_ec_key.h"

#include <QCoreApplication>

// Where a signed-in device's root keys come from: the open session of the program implements it.
// Asked from the device-link object's thread.
class TovraRootKeysSource
{
public:
    virtual ~TovraRootKeysSource() = default;
    // The serialised root keys of the signed-in account; empty when nobody is signed in.
    virtual QByteArray accountRootKeys() const = 0;
};

class DeviceLinkCrypto
{
    Q_DECLARE_TR_FUNCTIONS(DeviceLinkCrypto)
public:
    // session gives the signed-in account's root keys when this side exports them; it is not
    // owned and must outlive the object. Without one (a new device) nothing can be exported.
    explicit DeviceLinkCrypto(
        const QString &userName, const TovraRootKeysSource *session = nullptr);
    DeviceLinkCrypto(const DeviceLinkCrypto &) = delete;
    DeviceLinkCrypto &operator=(const DeviceLinkCrypto &) = delete;

    qint32 resultCode() const { return m_resultCode; }
    // Base32 of this side's public key (215 characters for P-521).
    QByteArray exportTransferData() const;
    // Signed-in device: the open session's root keys sealed for the new device's public key.
    // They are read from the session on first use and cached.
    TovraCryptoSealed exportRootKeys(const QByteArray &remotePublicKey);
    // New device: the root keys the signed-in device sent, or null.
    TovraRootKeysPtr importRootKeys(
        const QByteArray &cipherData, const QByteArray &remotePublicKey);

    static QString deviceLinkResultText(qint32 code);

private:
    using EcdhCtxPtr = TovraRecordPtr<tovra_ecdh_cipher_ctx, tovra_ecdh_cipher_ctx_destroy>;
    using KdfMetaPtr = TovraRecordPtr<tovra_kdf_meta, tovra_kdf_meta_destroy>;
    KdfMetaPtr linkKdf() const;

    qint32 m_resultCode;
    const TovraRootKeysSource *m_session; // not owned
    tovra_crypto_engine m_engine;
    EcdhCtxPtr m_ecdh;
    QString m_userHash;
    TovraRootKeysPtr m_rootKeys;
};
