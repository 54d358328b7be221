/*
 * Runs Qt's one-shot message authentication code over the message and encodes the raw digest as
 * text.
 */
#include "transfer/HmacSHA.h"

#include <QMessageAuthenticationCode>

QString HmacSHA::hash(bool sha256, const QByteArray &message, const QByteArray &key)
{
    const QByteArray mac = QMessageAuthenticationCode::hash(
        message, key, sha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1);
    return QString::fromLatin1(mac.toBase64());
}
