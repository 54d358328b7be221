#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Second base of every request context: the session-bytes operations and the identity header.
// Every operation reports through cryptoStatus: 0 success, 1 the core library refused, 2 empty
// input, 3 no active session context.
class TovraServerAPI
{
public:
    int cryptoStatus = 0;

    // Base64 of the server-session ciphertext of the text's UTF-8 bytes; empty on failure.
    QString encryptSessionBytes(const QString &text);
    // The plaintext read as UTF-8; empty on failure.
    QString decryptSessionBytes(const QByteArray &bytes);
    // cryptoStatus as a server API code: 0 → 0, 1 → 9, otherwise -2.
    int cryptoApiStatus() const;
    QString sessionAppId() const;
    // "uname", "appid", "devid" of the active context; empty without one.
    QJsonObject identityHeaderJson() const;

protected:
    // Not deleted through this base: contexts are QObjects and deleted as such.
    ~TovraServerAPI() = default;
};
