#pragma once

#include <QByteArray>
#include <QString>

// What the server API needs of the signed-in session's core-library context. The session layer
// installs the operations when it exists; until then every operation reports "no session".
// Installed on the GUI thread before any worker runs; read from any thread.
struct TovraSessionBridge
{
    // True while a core-library session context is active.
    bool (*hasActiveSession)() = nullptr;
    // The server-session cipher of the active context; false when the library refuses.
    bool (*encryptServerSessionBytes)(const QByteArray &plain, QByteArray *cipher) = nullptr;
    bool (*decryptServerSessionBytes)(const QByteArray &cipher, QByteArray *plain) = nullptr;
    // Identity values of the active context: user-name hash, app id, device id.
    QString (*userNameHash)() = nullptr;
    QString (*contextAppId)() = nullptr;
    QString (*contextDevId)() = nullptr;
    // The session's own app id.
    QString (*sessionAppId)() = nullptr;
};

TovraSessionBridge tovraSessionBridge();
void setTovraSessionBridge(const TovraSessionBridge &bridge);
