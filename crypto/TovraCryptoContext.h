#pragma once
// Holders of a crypto context and of a generated or restored one. Used on the caller's thread.

#include "crypto/TovraCryptoHolders.h"
#include "crypto/tovra_crypto_ctx.h"

using TovraCryptoCtxPtr = TovraRecordPtr<tovra_crypto_ctx, tovra_crypto_ctx_destroy>;
using TovraGenResultPtr
    = TovraRecordPtr<tovra_crypto_ctx_gen_result, tovra_crypto_ctx_gen_result_destroy>;

class TovraCryptoContext
{
public:
    // Creates the context from copies of the three records; keeps deviceInfo.
    TovraCryptoContext(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo,
        const TovraCryptoIdentityChain &chain, const TovraCryptoStorageKeys &storage,
        const QByteArray &value);
    TovraCryptoContext(const TovraCryptoContext &) = delete;
    TovraCryptoContext &operator=(const TovraCryptoContext &) = delete;

    bool isValid() const { return bool(m_ctx); }
    const TovraCryptoDeviceInfo &deviceInfo() const { return *m_deviceInfo; }
    const TovraCryptoIdentityChain &identityChain() const { return *m_identityChain; }
    QByteArray value() const { return m_value; }
    const tovra_crypto_ctx *record() const { return m_ctx.get(); }

private:
    std::unique_ptr<TovraCryptoDeviceInfo> m_deviceInfo;
    std::unique_ptr<TovraCryptoIdentityChain> m_identityChain;
    QByteArray m_value; // opaque 32 random bytes
    TovraCryptoCtxPtr m_ctx;
};

class TovraCryptoContextGenResult
{
public:
    // New root keys.
    TovraCryptoContextGenResult(
        std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo, const QString &rootIdentifierHex);
    // New root keys around the given signing key.
    TovraCryptoContextGenResult(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo,
        const QString &rootIdentifierHex, const TovraCryptoECKey &key);
    // Given root keys (from a device link); the root identifier comes from the user name.
    TovraCryptoContextGenResult(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo,
        const tovra_root_keys *rootKeys, const QString &userName);
    // Restore with the base32 recovery key text.
    TovraCryptoContextGenResult(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo,
        const QByteArray &sealedRootKeys, const QString &recoveryKeyText, const QString &userName);
    // Restore with the passphrase that seals the recovery key.
    TovraCryptoContextGenResult(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo,
        const QByteArray &sealedRootKeys, const QByteArray &sealedRecoveryKey,
        const QString &userName, const QString &passphrase);
    TovraCryptoContextGenResult(const TovraCryptoContextGenResult &) = delete;
    TovraCryptoContextGenResult &operator=(const TovraCryptoContextGenResult &) = delete;

    bool isValid() const { return m_context && m_context->isValid(); }
    const TovraCryptoContext *context() const { return m_context.get(); }
    QByteArray sealedRootKeys() const;
    QByteArray serialisedRecoveryKey() const;
    QByteArray serialisedRootKeys() const;
    const tovra_crypto_ctx_gen_result *record() const { return m_gen.get(); }

private:
    void finish(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo);

    std::unique_ptr<TovraCryptoContext> m_context;
    TovraGenResultPtr m_gen;
};
