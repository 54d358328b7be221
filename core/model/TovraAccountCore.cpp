// Core-library adapter of the account values: the configuration file's decryption, the password
// hash and the server keys.

#include "core/model/TovraAccount.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

QString decryptConfiguration(const QString &passphrase, const QByteArray &contents)
{
    // cfOwn holds each input until the function returns, so both stay valid during the library
    // call. The result has no such holder: the true passed to cfStringToQString makes the
    // conversion release it.
    const auto pass = cfOwn(qStringToCFString(passphrase));
    const auto data = cfOwn(qByteArrayToCFData(contents));
    CFStringRef out = tovraCryptoDecryptConfiguration(pass.get(), data.get());
    return cfStringToQString(out, true);
}

QString createAuthHash(const QString &password, const QString &salt)
{
    int status = 0;
    const auto pass = cfOwn(qStringToCFString(password));
    const auto saltValue = cfOwn(qStringToCFString(salt));
    // The status stays local, so a caller learns of a failure only through the empty text.
    CFStringRef out = authHashCreate(pass.get(), saltValue.get(), &status);
    return cfStringToQString(out, true);
}

bool setServerKeys(const QStringList &keys)
{
    CFMutableArrayRef array = qStringListToCFArray(keys);
    tovraCryptoSetServerKeys(array);
    // The array is a raw reference without a cfOwn holder, so it is released by hand, and only
    // once the library call has returned.
    cfArrayReleaseValues(array);
    return true;
}
