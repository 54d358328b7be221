/*
 * Fills the holders: each constructor takes over or creates a library record, then copies the
 * wanted fields into Qt byte arrays and strings. The getters return these copies, which are taken
 * once at construction and do not follow later changes to the record. A null record is accepted
 * throughout and leaves the copies empty, with isValid() false. Nested keys are copied as records
 * too, so each holder frees only what it owns.
 */
#include "crypto/TovraCryptoHolders.h"

namespace {

tovra_crypto_engine defaultEngine()
{
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    return engine;
}

// The intermediate buffer holds key bytes, so it is released through the zeroing destroy; a
// signature, in the next function, uses the plain one.
QByteArray serialisedKey(const tovra_cipher_key *key)
{
    TovraSecretBufferPtr bytes(tovra_cipher_key_serialise(key));
    return tovraBytesOf(bytes.get());
}

QByteArray serialisedSignature(const tovra_ecdsa_result *signature)
{
    TovraBufferPtr bytes(tovra_ecdsa_result_serialise(signature));
    return tovraBytesOf(bytes.get());
}

QString hexOf(const tovra_byte_buffer *bytes)
{
    TovraBufferPtr hex(tovra_hex_encode(bytes));
    return QString::fromLatin1(tovraBytesOf(hex.get()));
}

} // namespace

TovraCryptoDeviceInfo::TovraCryptoDeviceInfo(
    const QString &systemIdentifier, const QByteArray &salt)
{
    const tovra_crypto_engine engine = defaultEngine();
    TovraBufferPtr identifier(tovraBufferFrom(systemIdentifier.toUtf8()));
    if (salt.isEmpty()) {
        m_info.reset(tovra_device_info_generate(&engine, identifier.get()));
    } else {
        TovraBufferPtr saltBuffer(tovraBufferFrom(salt));
        m_info.reset(tovra_device_info_derive(&engine, saltBuffer.get(), identifier.get()));
    }
    load();
}

TovraCryptoDeviceInfo::TovraCryptoDeviceInfo(tovra_device_info *info)
    : m_info(info)
{
    load();
}

// Both constructors call this once m_info is set; run earlier, it would find no record and leave
// every copy empty.
void TovraCryptoDeviceInfo::load()
{
    if (!m_info)
        return;
    m_salt = tovraBytesOf(m_info->salt);
    m_systemHash = tovraBytesOf(m_info->system_hash);
    m_messageProtocolId = tovraBytesOf(m_info->message_protocol_id);
    m_serverCommunicationId = tovraBytesOf(m_info->server_communication_id);
    tovra_cipher gcm;
    tovra_cipher_by_id(TOVRA_CIPHER_AES256_GCM, &gcm);
    // The key gets its own copy of the hash, since m_info still owns and later frees the original.
    TovraRecordPtr<tovra_cipher_key, tovra_cipher_key_destroy> key(
        tovra_cipher_key_create(gcm, tovra_byte_buffer_copy(m_info->system_hash)));
    m_systemKey = serialisedKey(key.get());
}

TovraCryptoECKey::TovraCryptoECKey(
    tovra_ec_key *key, qint32 identifier, const QByteArray &signature)
    : m_identifier(identifier)
    , m_signature(signature)
    , m_key(key)
{
    // A record without private data gives an empty private key, because tovraBytesOf() turns a
    // null buffer into an empty array.
    if (!m_key)
        return;
    m_publicKey = tovraBytesOf(m_key->public_data);
    m_privateKey = tovraBytesOf(m_key->private_data);
}

// A chain lacking its root or its node is dropped as a whole, so isValid() also vouches for both
// parts. The key holders are created on either path because the getters dereference them.
TovraCryptoIdentityChain::TovraCryptoIdentityChain(tovra_identity_chain *chain)
    : m_chain(chain)
{
    if (!m_chain || !m_chain->root || !m_chain->node) {
        m_chain.reset();
        m_nodeKey = std::make_unique<TovraCryptoECKey>(nullptr);
        m_rootKey = std::make_unique<TovraCryptoECKey>(nullptr);
        return;
    }
    // Copied because m_chain keeps owning the signing keys; sharing the pointer would free each
    // key twice. Only the node key carries a signature here.
    m_nodeKey = std::make_unique<TovraCryptoECKey>(tovra_ec_key_copy(m_chain->node->signing_key), 0,
        serialisedSignature(m_chain->node->signature));
    m_rootKey = std::make_unique<TovraCryptoECKey>(tovra_ec_key_copy(m_chain->root->signing_key));
    m_rootIdentifier = hexOf(m_chain->root->identifier);
    m_nodeIdentifier = hexOf(m_chain->node->identifier);
}

TovraCryptoStorageKeys::TovraCryptoStorageKeys(const QByteArray &serialised)
{
    TovraBufferPtr bytes(tovraBufferFrom(serialised));
    m_keys.reset(tovra_storage_keys_parse(bytes.get()));
    load();
}

TovraCryptoStorageKeys::TovraCryptoStorageKeys(tovra_storage_keys *keys)
    : m_keys(keys)
{
    load();
}

void TovraCryptoStorageKeys::load()
{
    if (!m_keys)
        return;
    m_localKey = serialisedKey(m_keys->local_storage);
    m_remoteKey = serialisedKey(m_keys->remote_storage);
}

TovraCryptoRootKeys::TovraCryptoRootKeys(tovra_root_keys *keys)
    : m_keys(keys)
{
    // Made before the null check, so signingKey() has an object to return even when there are no
    // root keys.
    m_signingKey = std::make_unique<TovraCryptoECKey>(
        m_keys ? tovra_ec_key_copy(m_keys->signing_key) : nullptr);
    if (!m_keys)
        return;
    m_nodeStorageRoot = serialisedKey(m_keys->node_storage_root);
    m_remoteStorageRoot = serialisedKey(m_keys->remote_storage_root);
}
