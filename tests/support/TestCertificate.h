#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A self-signed certificate and its key, made at test time (nothing secret is committed). Valid
// from an hour ago for two days, by default for the names "localhost" and 127.0.0.1.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
    bool isValid() const { return !certificate.isNull() && !key.isNull(); }
};

// asAuthority: the certificate may also stand as its own trusted root (added to a CA list).
// altNames: the subject alternative names, in OpenSSL's notation; other names make a certificate
// that does not match the loopback server presenting it.
TestCertificate makeTestCertificate(const QString &commonName = QStringLiteral("localhost"),
    bool asAuthority = false, const char *altNames = "DNS:localhost,IP:127.0.0.1");

// A fresh EC public key on the named curve ("P-521", "P-256") as PEM "PUBLIC KEY" text.
QByteArray makeTestPublicKeyPem(const char *curve);
