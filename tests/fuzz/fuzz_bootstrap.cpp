// Arbitrary bytes as a bootstrap document (the JSON inside a bootstrap file), checked and applied
// by the environment manager as when a user opens such a file. Each input starts from a device
// without configuration, and the manager must be back there after reset().

#include "FuzzSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/store/TovraSqlCipherDriver.h"
#include "support/TestCertificate.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QCoreApplication *g_app = nullptr;
EnvironmentMgr *g_env = nullptr;

QString bareBody(const QByteArray &pem)
{
    QString text = QString::fromLatin1(pem);
    for (const char *marker : { "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----",
             "-----BEGIN PUBLIC KEY-----", "-----END PUBLIC KEY-----" })
        text.remove(QLatin1String(marker));
    return text.remove(QLatin1Char('\n')).trimmed();
}

void seed(const std::string &dir, const char *name, const QJsonObject &document)
{
    const QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Compact);
    tovrafuzz::writeSeed(dir, name, json.constData(), size_t(json.size()));
}

void writeSeeds(const std::string &dir)
{
    const TestCertificate pin = makeTestCertificate(QStringLiteral("pin-a"));
    const QString regKey = bareBody(makeTestPublicKeyPem("P-521"));
    seed(dir, "service",
        QJsonObject { { QStringLiteral("serviceHost"), QStringLiteral("chat.corp.example:8443") },
            { QStringLiteral("usernameMode"), 1 },
            { QStringLiteral("requireVideoVerification"), true },
            { QStringLiteral("userManagedCredentials"), false },
            { QStringLiteral("regToken"), QStringLiteral("reg-secret") },
            { QStringLiteral("serviceRegKeys"), QJsonArray { regKey } } });
    seed(dir, "pins",
        QJsonObject { { QStringLiteral("serviceHost"), QStringLiteral("chat.example") },
            { QStringLiteral("serviceSSLKeys"),
                QJsonArray {
                    bareBody(pin.certificate.toPem()), QStringLiteral("not a certificate") } } });
    seed(dir, "empty-pins", QJsonObject { { QStringLiteral("serviceSSLKeys"), QJsonArray() } });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The store registers its driver before main; nothing here opens a database, and a creator
    // left registered is reported as a leak when the fuzzer exits.
    unregisterSqlCipherDriver();
    g_app = new QCoreApplication(*argc, *argv);
    g_env = new EnvironmentMgr;
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    if (document.isNull())
        return 0;
    if (g_env->parseBootstrap(document)) {
        (void)g_env->isOnPrem();
        (void)g_env->networkToken();
    }
    g_env->reset();
    if (g_env->isOnPrem())
        tovrafuzz::broken("reset() left a configuration behind");
    return 0;
}
