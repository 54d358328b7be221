#pragma once
// The registration texts shared by the core library and its test-only server half.

#include <QByteArray>
#include <QString>

// The password proof sent instead of the password: scrypt of the password with the account's salt.
// Empty for an empty password or a salt that is not 16 bytes.
QByteArray tovraPasswordProof(const QString &password, const QByteArray &salt);
// What the server keeps of a proof (it never stores the proof itself).
QByteArray tovraProofDigest(const QByteArray &proof);

// Length of an account's proof salt.
constexpr int kTovraProofSaltLength = 16;
