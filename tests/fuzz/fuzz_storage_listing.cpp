// Arbitrary bytes as a storage listing body (bucket names, object keys), read as the storage
// client reads them. The reader must never fail hard, and a listing it wrote itself from the texts
// it read must read back to the same texts.

#include "FuzzSupport.h"
#include "transfer/TovraStorageXml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace {

const QStringList kNames { QStringLiteral("Name"), QStringLiteral("Key") };

QByteArray listing(const QStringList &keys)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult>";
    for (const QString &key : keys)
        xml += "<Contents><Key>" + key.toHtmlEscaped().toUtf8() + "</Key></Contents>";
    return xml + "</ListBucketResult>";
}

void writeSeeds(const std::string &dir)
{
    const QByteArray buckets = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<ListAllMyBucketsResult><Owner><ID>o</ID></Owner><Buckets>"
                               "<Bucket><Name>tovra-files</Name></Bucket></Buckets>"
                               "</ListAllMyBucketsResult>";
    const QByteArray objects = listing(
        { QStringLiteral("0b7c61f0-7d2e-4c1e-9d55-1f7e0e1c2a3b"), QStringLiteral("a&b") });
    const QByteArray error = "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code>"
                             "<Message>Request has expired</Message></Error>";
    tovrafuzz::writeSeed(dir, "buckets", buckets.constData(), size_t(buckets.size()));
    tovrafuzz::writeSeed(dir, "objects", objects.constData(), size_t(objects.size()));
    tovrafuzz::writeSeed(dir, "error", error.constData(), size_t(error.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    bool wellFormed = false;
    const QStringList texts = TovraStorageXml::elementTexts(body, kNames, &wellFormed);
    if (!wellFormed)
        return 0;
    // Texts that XML 1.0 can carry must survive being written out and read again.
    for (const QString &text : texts) {
        for (const QChar c : text) {
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
                return 0;
            if (c == QLatin1Char('\r') || c.isSurrogate() || c.unicode() >= 0xFFFE)
                return 0; // normalised on reading, or no XML character on its own
        }
    }
    bool again = false;
    if (TovraStorageXml::elementTexts(listing(texts), kNames, &again) != texts || !again)
        tovrafuzz::broken("a listing written from read texts does not read back the same");
    return 0;
}
