#pragma once
// Small helpers of the registration road: key files and the stored forms of account keys.

#include <QByteArray>
#include <QString>

class TovraCryptoContextGenResult;

// Writes the file whole or not at all (temporary file, then rename), readable by its owner only.
bool writeOwnerOnlyFile(const QString &path, const QByteArray &bytes);
// The node private key with the signature its node was registered with, in the form the core
// library stores it; empty when either is missing.
QByteArray nodeKeyStoredForm(const QByteArray &privateKey, const QByteArray &signature);
// The root signing private key of a key set (DER); empty without one.
QByteArray rootSigningPrivateKey(const TovraCryptoContextGenResult &keySet);
