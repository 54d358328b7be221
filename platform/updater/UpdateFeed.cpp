/*
 * Decides whether feed bytes are genuine, which items they hold and which version is highest. The
 * functions share no changing state: the caller verifies the signature over the exact bytes first,
 * since parse() does not, and then hands the parsed items to newest(). parse() is all or nothing,
 * so one bad item, a DTD or broken XML rejects the whole feed. Parsed results reach the caller's
 * pointers only on success.
 */
#include "platform/updater/UpdateFeed.h"

#include <QXmlStreamReader>

#include <limits>
#include <memory>
#include <openssl/evp.h>

namespace UpdateFeed {

namespace {

// Elements are matched by this URI, so a feed may bind it to another prefix.
const QString kNamespace = QStringLiteral("urn:tovra:update-feed:1");

bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only ASCII digits pass; toULongLong by itself would also accept a sign.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool appendNumber(const QString &text, QVector<quint32> *numbers)
{
    if (!isDigits(text))
        return false;
    bool ok = false;
    // Read as 64 bits so that the range test sees the true value: 4294967295 passes, 4294967296 is
    // refused instead of wrapping to 0. The base is 10, so 001 is 1.
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > std::numeric_limits<quint32>::max())
        return false;
    numbers->append(quint32(value));
    return true;
}

// Entered on the item's start tag and, on success, left on its end tag, so parse() can go on to
// the next sibling. *error stays unset when the XML itself broke; parse() then takes the reader's
// own message.
bool readItem(QXmlStreamReader &xml, Item *item, QString *error)
{
    QString versionText;
    QString linkText;
    bool hasVersion = false;
    bool hasLink = false;
    while (xml.readNextStartElement()) {
        // A link with a namespace, such as atom:link, is skipped. Of repeated elements the last
        // one counts.
        if (xml.name() == QLatin1String("link") && xml.namespaceUri().isEmpty()) {
            linkText = xml.readElementText().trimmed();
            hasLink = true;
        } else if (xml.name() == QLatin1String("version") && xml.namespaceUri() == kNamespace) {
            versionText = xml.readElementText().trimmed();
            hasVersion = true;
        } else if (xml.name() == QLatin1String("displayVersion")
            && xml.namespaceUri() == kNamespace) {
            item->displayVersion = xml.readElementText().simplified();
        } else {
            // Without this the next call would step into the unknown element's children.
            xml.skipCurrentElement();
        }
    }
    // The loop stops at the item's end tag and at an XML error alike; this tells them apart.
    if (xml.hasError())
        return false;
    if (!hasVersion || !parseVersion(versionText, &item->version)) {
        *error = QStringLiteral("an item without a valid version");
        return false;
    }
    item->versionText = versionText;
    if (item->displayVersion.isEmpty())
        item->displayVersion = versionText;
    item->downloadPage = QUrl(linkText, QUrl::StrictMode);
    // The page is opened in the user's browser: only an https address with a host will do.
    if (!hasLink || !item->downloadPage.isValid()
        || item->downloadPage.scheme() != QLatin1String("https")
        || item->downloadPage.host().isEmpty()) {
        *error = QStringLiteral("an item whose download page is not an https address");
        return false;
    }
    return true;
}

} // namespace

bool parseVersion(const QString &text, QVector<quint32> *numbers)
{
    // Collected apart so that a failure halfway leaves *numbers untouched.
    QVector<quint32> result;
    // Only the first blank splits: "4.39.5 1 2" leaves "1 2" as the build number, which is
    // refused, as is the empty one after a trailing blank.
    const int blank = text.indexOf(QLatin1Char(' '));
    const QString dotted = blank < 0 ? text : text.left(blank);
    for (const QString &part : dotted.split(QLatin1Char('.'))) {
        if (!appendNumber(part, &result))
            return false;
    }
    if (blank >= 0 && !appendNumber(text.mid(blank + 1), &result))
        return false;
    *numbers = result;
    return true;
}

int compareVersions(const QVector<quint32> &a, const QVector<quint32> &b)
{
    // For 4, 40 against 4, 40, 0, 1 the third place compares 0 with 0, then 0 against 1 gives -1.
    const int count = qMax(a.size(), b.size());
    for (int i = 0; i < count; ++i) {
        const quint32 left = i < a.size() ? a.at(i) : 0;
        const quint32 right = i < b.size() ? b.at(i) : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

bool decodePublicKey(const QByteArray &base64, QByteArray *raw)
{
    // Without the abort flag invalid characters would be skipped and damaged text could still
    // decode.
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kPublicKeyBytes)
        return false;
    *raw = decoded.decoded;
    return true;
}

bool verifySignature(
    const QByteArray &data, const QByteArray &signatureText, const QByteArray &rawPublicKey)
{
    if (rawPublicKey.size() != kPublicKeyBytes)
        return false;
    const auto signature = QByteArray::fromBase64Encoding(signatureText.trimmed(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char *>(rawPublicKey.constData()),
            size_t(rawPublicKey.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
        EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so OpenSSL takes no digest here and needs the whole message in
    // the single call below.
    if (!key || !context
        || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Errors can come back as negative values, so only exactly 1 counts as verified.
    return EVP_DigestVerify(context.get(),
               reinterpret_cast<const unsigned char *>(signature.decoded.constData()),
               size_t(signature.decoded.size()),
               reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
        == 1;
}

bool parse(const QByteArray &feed, QVector<Item> *items, QString *error)
{
    QXmlStreamReader xml(feed);
    QVector<Item> result;
    bool sawChannel = false;
    QString why;
    // Reads the prolog by hand: a DTD (and with it any entity) is refused outright.
    while (!xml.atEnd() && !xml.isStartElement()) {
        xml.readNext();
        if (xml.isDTD() || xml.isEntityReference()) {
            *error = QStringLiteral("a document type declaration");
            return false;
        }
    }
    if (!xml.isStartElement() || xml.name() != QLatin1String("rss")) {
        *error = xml.hasError() ? xml.errorString() : QStringLiteral("not an RSS document");
        return false;
    }
    while (xml.readNextStartElement()) {
        // Only the first channel is read; a further one is skipped, not an error.
        if (xml.name() != QLatin1String("channel") || sawChannel) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            Item item;
            if (!readItem(xml, &item, &why)) {
                *error = xml.hasError() ? xml.errorString() : why;
                return false;
            }
            result.append(item);
        }
    }
    // Anything after the root element (or a broken one) must still be well-formed.
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isDTD() || xml.isEntityReference()) {
            *error = QStringLiteral("a document type declaration");
            return false;
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    // A channel without items is accepted and gives an empty list; a missing channel is an error.
    if (!sawChannel) {
        *error = QStringLiteral("no channel");
        return false;
    }
    *items = result;
    return true;
}

// The result points into items and holds only while that vector lives unchanged. Of equal versions
// the first one wins.
const Item *newest(const QVector<Item> &items)
{
    const Item *best = nullptr;
    for (const Item &item : items) {
        if (!best || compareVersions(item.version, best->version) > 0)
            best = &item;
    }
    return best;
}

} // namespace UpdateFeed
