// The environment manager's calls into the core library: the server's public keys and the
// encrypted bootstrap file.
#include "core/api/EnvironmentMgr.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

void EnvironmentMgr::handServerKeys(const QStringList &keys)
{
    CFMutableArrayRef array = qStringListToCFArray(keys);
    tovraCryptoSetServerKeys(array);
    cfArrayReleaseValues(array);
}

QString EnvironmentMgr::openBootstrapFile(const QByteArray &fileContents, const QString &passphrase)
{
    const auto pass = cfOwn(qStringToCFString(passphrase));
    const auto contents = cfOwn(qByteArrayToCFData(fileContents));
    return cfStringToQString(tovraCryptoDecryptConfiguration(pass.get(), contents.get()), true);
}
