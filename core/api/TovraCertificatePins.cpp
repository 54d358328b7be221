/*
 * Keeps a process-wide list of pinned certificates and judges TLS connections against it.
 * validateChain looks for a pin anywhere in the peer's chain, while the error functions decide
 * whether reported TLS errors may be ignored, which takes a pinned leaf. ignoreTolerableErrors
 * applies that decision to a network reply, going through tolerableHandshakeErrors and
 * tolerableErrors. The pins are shared under a read-write lock, and each check works on its own
 * copy.
 */
#include "core/api/TovraCertificatePins.h"

#include <QNetworkReply>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace {

QReadWriteLock s_lock;
QList<QSslCertificate> s_pins;

bool isPinned(const QSslCertificate &certificate, const QList<QSslCertificate> &pins)
{
    return !certificate.isNull() && pins.contains(certificate);
}

bool isToleratedKind(QSslError::SslError kind)
{
    // Only issuer, trust, purpose and host name errors can be outweighed by a pin. Other kinds,
    // such as an expired certificate, fall to the default and stay fatal.
    switch (kind) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::InvalidPurpose:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace TovraCertificatePins {

bool isUsablePin(const QSslCertificate &certificate)
{
    return !certificate.isNull() && !certificate.isBlacklisted();
}

void setPins(const QList<QSslCertificate> &pins)
{
    QWriteLocker lock(&s_lock);
    s_pins = pins;
}

QList<QSslCertificate> pins()
{
    QReadLocker lock(&s_lock);
    // The copy is made before the lock is released, so a later setPins cannot change a list that a
    // check is still walking.
    return s_pins;
}

bool hasPins()
{
    QReadLocker lock(&s_lock);
    return !s_pins.isEmpty();
}

bool validateChain(const QList<QSslCertificate> &peerChain)
{
    const QList<QSslCertificate> current = pins();
    if (current.isEmpty())
        return true;
    // One match is enough, so pinning an intermediate accepts each chain that contains it.
    for (const QSslCertificate &certificate : peerChain) {
        if (isPinned(certificate, current))
            return true;
    }
    return false; // an empty chain included: nothing was shown that could match
}

QList<QSslError> tolerableErrors(const QList<QSslError> &errors, const QSslCertificate &peerLeaf)
{
    const QList<QSslCertificate> current = pins();
    if (current.isEmpty() || !isPinned(peerLeaf, current))
        return {};
    // All or nothing: a self-signed error alone is returned, but together with an expiry error the
    // result is empty and neither is ignored.
    for (const QSslError &error : errors) {
        if (!isToleratedKind(error.error()))
            return {};
    }
    return errors;
}

QList<QSslError> tolerableHandshakeErrors(
    const QSslConfiguration &handshake, const QList<QSslError> &errors, QString *refusal)
{
    // The handshake may not have recorded a peer certificate yet; the one attached to the first
    // error then stands in as the leaf.
    QSslCertificate leaf = handshake.peerCertificate();
    if (leaf.isNull() && !errors.isEmpty())
        leaf = errors.first().certificate();
    const QList<QSslError> tolerable = tolerableErrors(errors, leaf);
    // An empty result means refusal, also when there were no errors to begin with; the joined text
    // is then empty too.
    if (tolerable.isEmpty() && refusal) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts << error.errorString();
        *refusal = texts.join(QStringLiteral("; "));
    }
    return tolerable;
}

bool ignoreTolerableErrors(QNetworkReply *reply, const QList<QSslError> &errors, QString *refusal)
{
    const QList<QSslError> tolerable
        = tolerableHandshakeErrors(reply->sslConfiguration(), errors, refusal);
    if (tolerable.isEmpty())
        return false;
    // Passing the list limits the exemption to these errors; the overload without arguments would
    // ignore others as well.
    reply->ignoreSslErrors(tolerable);
    return true;
}

} // namespace TovraCertificatePins
