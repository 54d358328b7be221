/*
 * Builds a crypto context from existing records, or generates or restores one from keys, a
 * recovery key or a passphrase. Each generating constructor prepares a root identifier, lets the
 * library fill m_gen, and passes the device info on to finish(). That step copies the chain and
 * storage keys out of m_gen into a separate TovraCryptoContext, so the context and the generated
 * result own no record in common. Failure shows as a null m_gen and a null context, not as an
 * exception, so callers check isValid() first.
 */
#include "crypto/TovraCryptoContext.h"

#include "crypto/TovraBase32.h"
#include "crypto/TovraCryptoUtils.h"

namespace {

tovra_crypto_engine defaultEngine()
{
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    return engine;
}

TovraBufferPtr rootIdentifierFromHex(const QString &hex)
{
    return TovraBufferPtr(tovraBufferFrom(hexToBytes(hex)));
}

// The hash text is hex of a SHA-256 digest, so a user name becomes a 32-byte identifier. The name
// is hashed exactly as given: a change of case gives another root identifier.
TovraBufferPtr rootIdentifierFromUserName(const QString &userName)
{
    return rootIdentifierFromHex(deviceLinkHashText(userName));
}

const tovra_device_info *infoOf(const std::unique_ptr<TovraCryptoDeviceInfo> &deviceInfo)
{
    return deviceInfo ? deviceInfo->record() : nullptr;
}

} // namespace

// The library gets its own copies because the caller's holders go on owning theirs. A created
// context owns the three copies; when creation fails they still belong to this constructor and are
// destroyed here.
TovraCryptoContext::TovraCryptoContext(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo,
    const TovraCryptoIdentityChain &chain, const TovraCryptoStorageKeys &storage,
    const QByteArray &value)
    : m_deviceInfo(std::move(deviceInfo))
    , m_value(value)
{
    const tovra_crypto_engine engine = defaultEngine();
    // Reads the member, not the parameter: deviceInfo was already moved from in the initialiser
    // list.
    tovra_device_info *info = tovra_device_info_copy(infoOf(m_deviceInfo));
    tovra_identity_chain *chainCopy = tovra_identity_chain_copy(chain.record());
    tovra_storage_keys *keys = tovra_storage_keys_copy(storage.record());
    m_ctx.reset(tovra_crypto_ctx_create(&engine, info, chainCopy, keys));
    if (!m_ctx) {
        tovra_device_info_destroy(&info);
        tovra_identity_chain_destroy(&chainCopy);
        tovra_storage_keys_destroy(&keys);
    }
    // deviceInfo() and identityChain() dereference their pointers without a check, so an empty
    // holder stands in even when there is no device info or no context.
    if (!m_deviceInfo)
        m_deviceInfo = std::make_unique<TovraCryptoDeviceInfo>(nullptr);
    m_identityChain = std::make_unique<TovraCryptoIdentityChain>(
        m_ctx ? tovra_identity_chain_copy(m_ctx->chain) : nullptr);
}

TovraCryptoContextGenResult::TovraCryptoContextGenResult(
    std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo, const QString &rootIdentifierHex)
{
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr rootId = rootIdentifierFromHex(rootIdentifierHex);
    // The record is only borrowed for this call; it has to happen before deviceInfo is moved into
    // finish().
    m_gen.reset(tovra_crypto_ctx_generate(&engine, infoOf(deviceInfo), rootId.get()));
    finish(std::move(deviceInfo));
}

TovraCryptoContextGenResult::TovraCryptoContextGenResult(
    std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo, const QString &rootIdentifierHex,
    const TovraCryptoECKey &key)
{
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr rootId = rootIdentifierFromHex(rootIdentifierHex);
    m_gen.reset(tovra_crypto_ctx_generate_with_signing_key(
        &engine, infoOf(deviceInfo), key.record(), rootId.get()));
    finish(std::move(deviceInfo));
}

// rootKeys stays the caller's: it is read during the library call and not released here.
TovraCryptoContextGenResult::TovraCryptoContextGenResult(
    std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo, const tovra_root_keys *rootKeys,
    const QString &userName)
{
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr rootId = rootIdentifierFromUserName(userName);
    m_gen.reset(tovra_crypto_ctx_generate_from_root_keys(
        &engine, infoOf(deviceInfo), rootKeys, rootId.get()));
    finish(std::move(deviceInfo));
}

TovraCryptoContextGenResult::TovraCryptoContextGenResult(
    std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo, const QByteArray &sealedRootKeys,
    const QString &recoveryKeyText, const QString &userName)
{
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr rootId = rootIdentifierFromUserName(userName);
    // Decoding never rejects a mistyped character, it just yields other bytes, so a wrong recovery
    // key can only be noticed by the parse or restore calls below.
    TovraSecretBufferPtr recoveryBytes(tovraBufferFrom(base32Decode(recoveryKeyText.toLatin1())));
    TovraRecordPtr<tovra_cipher_key, tovra_cipher_key_destroy> recovery(
        tovra_cipher_key_parse(recoveryBytes.get()));
    TovraBufferPtr sealed(tovraBufferFrom(sealedRootKeys));
    m_gen.reset(tovra_crypto_ctx_restore_from_recovery_key(
        &engine, infoOf(deviceInfo), sealed.get(), recovery.get(), rootId.get()));
    finish(std::move(deviceInfo));
}

TovraCryptoContextGenResult::TovraCryptoContextGenResult(
    std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo, const QByteArray &sealedRootKeys,
    const QByteArray &sealedRecoveryKey, const QString &userName, const QString &passphrase)
{
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr rootId = rootIdentifierFromUserName(userName);
    TovraBufferPtr sealed(tovraBufferFrom(sealedRootKeys));
    TovraBufferPtr sealedRecovery(tovraBufferFrom(sealedRecoveryKey));
    // The passphrase is used as UTF-8 without trimming or normalising, so it must be typed exactly
    // as it was when the recovery key was sealed.
    TovraSecretBufferPtr phrase(tovraBufferFrom(passphrase.toUtf8()));
    m_gen.reset(tovra_crypto_ctx_restore_from_passphrase(&engine, infoOf(deviceInfo),
        sealedRecovery.get(), phrase.get(), sealed.get(), rootId.get()));
    finish(std::move(deviceInfo));
}

// Without m_gen the device info is simply released and the context stays null. If the context
// cannot be created, m_gen is dropped too, so that no keys are handed out for a result that
// isValid() reports as failed.
void TovraCryptoContextGenResult::finish(std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo)
{
    if (!m_gen)
        return;
    const TovraCryptoIdentityChain chain(tovra_identity_chain_copy(m_gen->ctx->chain));
    const TovraCryptoStorageKeys storage(tovra_storage_keys_copy(m_gen->ctx->storage_keys));
    m_context = std::make_unique<TovraCryptoContext>(
        std::move(deviceInfo), chain, storage, randomBytes(32));
    if (!m_context->isValid()) {
        m_context.reset();
        m_gen.reset();
    }
}

QByteArray TovraCryptoContextGenResult::sealedRootKeys() const
{
    TovraBufferPtr bytes(tovra_crypto_ctx_export_sealed_root_keys(m_gen.get()));
    return tovraBytesOf(bytes.get());
}

// The temporary goes through the zeroing destroy because it holds key bytes. A failed result has
// no m_gen, hence the null passed on.
QByteArray TovraCryptoContextGenResult::serialisedRecoveryKey() const
{
    TovraSecretBufferPtr bytes(tovra_cipher_key_serialise(m_gen ? m_gen->recovery_key : nullptr));
    return tovraBytesOf(bytes.get());
}

QByteArray TovraCryptoContextGenResult::serialisedRootKeys() const
{
    TovraSecretBufferPtr bytes(tovra_root_keys_serialise(m_gen ? m_gen->root_keys : nullptr));
    return tovraBytesOf(bytes.get());
}
