#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class QNetworkReply;

// The process-wide certificate pins and the TLS policy built on them. The environment manager
// writes them on the GUI thread; the network workers read them on theirs (guarded).
namespace TovraCertificatePins {

// A null or black-listed certificate is not usable as a pin.
bool isUsablePin(const QSslCertificate &certificate);

void setPins(const QList<QSslCertificate> &pins);
QList<QSslCertificate> pins();
bool hasPins();

// The pin check of an established connection: true without pins; with pins, false for an empty
// chain, true when any certificate of the chain equals a pin.
bool validateChain(const QList<QSslCertificate> &peerChain);

// The errors of a TLS handshake that may be ignored: none without pins (the CA check decides);
// with pins, only the kinds a self-signed or privately issued pinned server produces, and only when
// the leaf the peer presented is itself pinned. Empty when any error must stand.
QList<QSslError> tolerableErrors(const QList<QSslError> &errors, const QSslCertificate &peerLeaf);

// The same for a handshake in progress: the leaf is the peer's certificate, or the one the first
// error names when the peer's is not known yet. When nothing may be ignored, *refusal names the
// errors for the log.
QList<QSslError> tolerableHandshakeErrors(
    const QSslConfiguration &handshake, const QList<QSslError> &errors, QString *refusal);

// Applies that policy to a reply's handshake: ignores what may be ignored and answers true, or
// leaves every error standing (the reply fails) and answers false with *refusal set.
bool ignoreTolerableErrors(QNetworkReply *reply, const QList<QSslError> &errors, QString *refusal);

} // namespace TovraCertificatePins
