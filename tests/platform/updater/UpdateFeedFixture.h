/*
 * Generates a throwaway Ed25519 key, exports its public half as base64, signs bytes with it and
 * builds RSS text from a list of items. A test passes the built text to sign() unchanged, as a
 * signature holds only for exactly those bytes. OpenSSL failures surface as isValid() being false
 * or as an empty result, so tests check the key before relying on it.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <openssl/evp.h>

// Feeds and their signatures for the update checker's tests: an Ed25519 key pair made per test
// run with OpenSSL, and the feed text.
class Ed25519TestKey
{
public:
    Ed25519TestKey()
        : m_key(nullptr, &EVP_PKEY_free)
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY *key = nullptr;
        // The key is handed to m_key only after both steps succeed; otherwise m_key stays null and
        // isValid() tells.
        if (context && EVP_PKEY_keygen_init(context.get()) == 1
            && EVP_PKEY_keygen(context.get(), &key) == 1)
            m_key.reset(key);
    }

    bool isValid() const { return m_key != nullptr; }

    QByteArray publicKeyBase64() const
    {
        unsigned char raw[32];
        size_t length = sizeof raw;
        if (!m_key || EVP_PKEY_get_raw_public_key(m_key.get(), raw, &length) != 1)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(raw), int(length)).toBase64();
    }

    // The base64 signature text of the bytes, as it lies beside the feed.
    QByteArray sign(const QByteArray &data) const
    {
        unsigned char signature[64];
        // Holds the buffer's capacity on the way in and the written size on the way out.
        size_t length = sizeof signature;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
            EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 hashes internally, so the digest argument is null and the message must go
        // through the one-shot EVP_DigestSign in a single call.
        if (!m_key || !context
            || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
            || EVP_DigestSign(context.get(), signature, &length,
                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
                != 1)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(signature), int(length)).toBase64();
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

// One feed item: machine version, download page, optional display version.
struct FeedItem
{
    QString version;
    QString link;
    QString displayVersion = QString();
};

// The texts are inserted without XML escaping, so versions and links must not contain characters
// such as & or <.
inline QByteArray feedText(const QList<FeedItem> &items)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:tovra=\"urn:tovra:update-feed:1\">\n"
                      "<channel><title>TovraLumo</title>\n";
    for (const FeedItem &item : items) {
        text += "<item><title>TovraLumo " + item.version.toUtf8() + "</title>";
        text += "<link>" + item.link.toUtf8() + "</link>";
        text += "<tovra:version>" + item.version.toUtf8() + "</tovra:version>";
        // Leaving the element out, rather than writing it empty, lets tests see what the parser
        // falls back to.
        if (!item.displayVersion.isEmpty())
            text += "<tovra:displayVersion>" + item.displayVersion.toUtf8()
                + "</tovra:displayVersion>";
        text += "<description>Fixes.</description></item>\n";
    }
    return text + "</channel></rss>\n";
}
