/*
 * Carries an account's root keys from one device to another, encrypted under a key both derive by
 * elliptic-curve agreement. The receiving device shows its public key through exportTransferData;
 * the sending one feeds that key to exportRootKeys and returns the cipher data with its own public
 * key; importRootKeys then opens the result. Each object makes one random key pair at
 * construction, so the object that gave out the transfer data must also do the import. Failures
 * are recorded in m_resultCode, which deviceLinkResultText turns into words.
 */
#include "crypto/DeviceLinkCrypto.h"

#include "crypto/TovraBase32.h"
#include "crypto/TovraCryptoUtils.h"

namespace {

// A new code also needs a case in deviceLinkResultText; without one, a value such as 9 reads
// "Unknown".
enum ResultCode : qint32 {
    Success = 0,
    Initialized = 1,
    NoRootKeys = 2,
    InvalidRootKeys = 3,
    InvalidQrCode = 4,
    InvalidUserName = 5,
    InvalidCipherData = 6,
    InvalidCipherKey = 7,
    DecodeFailed = 8,
};

constexpr uint32_t kLinkKdfId = 8; // HKDF-SHA-512, cut to the cipher's key length

using CipherResultPtr = TovraRecordPtr<tovra_cipher_result, tovra_cipher_result_destroy>;

} // namespace

DeviceLinkCrypto::DeviceLinkCrypto(const QString &userName, const TovraRootKeysSource *session)
    : m_resultCode(Initialized)
    , m_session(session)
    , m_userHash(deviceLinkHashText(userName))
{
    // The engine must be filled in first, since the key pair below takes its default curve and
    // cipher from it.
    tovra_crypto_engine_default(&m_engine);
    m_ecdh.reset(tovra_ecdh_cipher_ctx_create_random(
        &m_engine, m_engine.default_curve, m_engine.default_cipher));
}

// Feeds the user hash into the key derivation as its info input. Both devices must therefore hold
// the same hash, or they derive different keys and the import fails.
DeviceLinkCrypto::KdfMetaPtr DeviceLinkCrypto::linkKdf() const
{
    tovra_kdf kdf;
    tovra_kdf_descriptor(kLinkKdfId, &kdf);
    tovra_byte_buffer *info = tovraBufferFrom(hexToBytes(m_userHash));
    KdfMetaPtr meta(tovra_kdf_meta_create(kdf, nullptr, info));
    // The info buffer is released by hand only when no meta was created; otherwise it is left to
    // the meta.
    if (!meta)
        tovra_byte_buffer_destroy(&info);
    return meta;
}

QByteArray DeviceLinkCrypto::exportTransferData() const
{
    if (!m_ecdh)
        return QByteArray();
    return base32Encode(tovraBytesOf(m_ecdh->key->public_data));
}

// The checks run in a fixed order and the first failure sets the code: an unusable remote key
// together with an empty user hash gives InvalidQrCode, not InvalidUserName.
TovraCryptoSealed DeviceLinkCrypto::exportRootKeys(const QByteArray &remotePublicKey)
{
    m_resultCode = Success;
    TovraBufferPtr remoteBytes(tovraBufferFrom(remotePublicKey));
    TovraEcKeyPtr remote(remoteBytes ? m_engine.ec_key_import(remoteBytes.get(), 0) : nullptr);
    if (!remote) {
        m_resultCode = InvalidQrCode;
        return {};
    }
    // The session is asked only while no root keys are held. Parsed keys stay in m_rootKeys for
    // later exports, while a failed parse leaves it null and the next call tries again.
    if (!m_rootKeys && m_session) {
        QByteArray accountRootKeys = m_session->accountRootKeys();
        TovraSecretBufferPtr stored(tovraBufferFrom(accountRootKeys));
        accountRootKeys.fill('\0');
        m_rootKeys.reset(tovra_root_keys_parse(&m_engine, stored.get()));
    }
    if (!m_rootKeys) {
        m_resultCode = NoRootKeys;
        return {};
    }
    TovraSecretBufferPtr plain(tovra_root_keys_serialise(m_rootKeys.get()));
    // Stops before linkKdf, as an empty hash would derive a key bound to no user.
    if (m_userHash.isEmpty()) {
        m_resultCode = InvalidUserName;
        return {};
    }
    KdfMetaPtr meta = linkKdf();
    CipherResultPtr sealed(plain && meta && m_ecdh
            ? tovra_ecdh_cipher_ctx_cipher(m_ecdh.get(), plain.get(), remote.get(), meta.get())
            : nullptr);
    TovraBufferPtr cipherData(tovra_cipher_result_serialise(sealed.get()));
    const QByteArray ownKey = m_ecdh ? tovraBytesOf(m_ecdh->key->public_data) : QByteArray();
    if (!cipherData) {
        m_resultCode = InvalidCipherData;
        return {};
    }
    if (ownKey.isEmpty()) {
        m_resultCode = InvalidCipherKey;
        return {};
    }
    // The public key travels with the cipher data because the receiver needs it as remotePublicKey
    // to reach the same shared secret.
    return { tovraBytesOf(cipherData.get()), ownKey };
}

// Writes the result code only on failure, so a non-null return is the sign of success.
TovraRootKeysPtr DeviceLinkCrypto::importRootKeys(
    const QByteArray &cipherData, const QByteArray &remotePublicKey)
{
    TovraBufferPtr dataBytes(tovraBufferFrom(cipherData));
    CipherResultPtr sealed(tovra_cipher_result_parse(dataBytes.get()));
    if (!sealed) {
        m_resultCode = InvalidCipherData;
        return nullptr;
    }
    if (m_userHash.isEmpty()) {
        m_resultCode = InvalidUserName;
        return nullptr;
    }
    TovraBufferPtr remoteBytes(tovraBufferFrom(remotePublicKey));
    TovraEcKeyPtr remote(remoteBytes ? m_engine.ec_key_import(remoteBytes.get(), 0) : nullptr);
    if (!remote) {
        m_resultCode = InvalidCipherKey;
        return nullptr;
    }
    KdfMetaPtr meta = linkKdf();
    TovraSecretBufferPtr plain(meta && m_ecdh
            ? tovra_ecdh_cipher_ctx_decipher(m_ecdh.get(), sealed.get(), remote.get(), meta.get())
            : nullptr);
    // A missing key pair or derivation meta also ends here, as DecodeFailed.
    if (!plain) {
        m_resultCode = DecodeFailed;
        return nullptr;
    }
    TovraRootKeysPtr keys(tovra_root_keys_parse(&m_engine, plain.get()));
    // Here decryption did yield bytes, but they do not parse as root keys, hence a code apart from
    // DecodeFailed.
    if (!keys)
        m_resultCode = InvalidRootKeys;
    return keys;
}

QString DeviceLinkCrypto::deviceLinkResultText(qint32 code)
{
    switch (code) {
    case Success:
        return tr("Operation successful.");
    case Initialized:
        return tr("Interface initialized.");
    case NoRootKeys:
        return tr("No root keys found for device.");
    case InvalidRootKeys:
        return tr("Invalid roots keys decoded from remote dvice.");
    case InvalidQrCode:
        return tr("Invalid QR code.");
    case InvalidUserName:
        return tr("Invalid username.");
    case InvalidCipherData:
        return tr("Invalid cipher data.");
    case InvalidCipherKey:
        return tr("Invalid cipher key.");
    case DecodeFailed:
        return tr("Decode failed.");
    default:
        return tr("Unknown");
    }
}
