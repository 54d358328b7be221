#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The core-library steps of the database keying, set once at start-up by the layer that speaks to the
// core library. The store never builds a key by itself: with a hook missing, derivation yields an
// empty key and the database does not open.
struct TovraDBKeyProvider
{
    // tovraDataBaseKeyPasswordToDBKey: the key text (64 hexadecimal digits) for password and key
    // blob; empty on failure. Must give the same text every time for the same inputs.
    std::function<QString(const QString &password, const QByteArray &keyBlob)> databaseKeyFromPassword;
    // getServerHash of the password (UTF-8 bytes of the returned string).
    std::function<QByteArray(const QString &password)> serverHash;
    // decodeServerText over the stored blob and the password's server hash.
    std::function<QByteArray(const QByteArray &keyBlob, const QByteArray &serverHash)> decodeServerText;
};

void setDBKeyProvider(const TovraDBKeyProvider &provider);
TovraDBKeyProvider dbKeyProvider();
