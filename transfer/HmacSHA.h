#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Scopes the keyed hash of signed storage requests.
class HmacSHA : public QObject
{
    Q_OBJECT
public:
    // The base64 text (standard alphabet, padded) of HMAC-SHA-1, or HMAC-SHA-256 when sha256.
    static QString hash(bool sha256, const QByteArray &message, const QByteArray &key);
};
