// Adapter of the core library's stored node-key form.

#include "signin/TovraSignInFiles.h"

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "crypto/TovraCryptoContext.h"
#include "platform/tovracore/TovraCore.h"

#include <QSaveFile>

bool writeOwnerOnlyFile(const QString &path, const QByteArray &bytes)
{
    // Empty bytes are refused before the file is touched, so a missing key can't replace an
    // existing file with an empty one.
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before the first byte is written, so the key is never readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size()) {
        // A short write counts as a failure too. Dropping the temporary file leaves whatever was
        // at path as it was.
        file.cancelWriting();
        return false;
    }
    // Only here does the new content take the place of the old, so a failed rename is reported as
    // false as well.
    return file.commit();
}

QByteArray nodeKeyStoredForm(const QByteArray &privateKey, const QByteArray &signature)
{
    const auto key = cfOwn(qByteArrayToCFData(privateKey));
    const auto sig = cfOwn(qByteArrayToCFData(signature));
    if (!key || !sig)
        return QByteArray();
    return cfDataToQByteArray(tovraNodeKeyStoredForm(key.get(), sig.get()), true);
}

QByteArray rootSigningPrivateKey(const TovraCryptoContextGenResult &keySet)
{
    // Each level of the key set can be absent, so all three pointers are tested before the key is
    // read.
    const tovra_crypto_ctx_gen_result *gen = keySet.record();
    if (!gen || !gen->root_keys || !gen->root_keys->signing_key)
        return QByteArray();
    return tovraBytesOf(gen->root_keys->signing_key->private_data);
}
