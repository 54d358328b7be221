#pragma once

#include <QByteArray>
#include <QString>

// The application context: a process-wide object without data whose address the controller, the
// settings store and the sign-in and registration code pass along. Created by the directory setup.
class TovraAppContext
{
public:
    TovraAppContext() = default;
    TovraAppContext(const TovraAppContext &) = delete;
    TovraAppContext &operator=(const TovraAppContext &) = delete;

    // Each runs the core-library call convention (core/runtime/CFBridge.h). *status is set to 0,
    // then receives the library's status: 1 is success; the result comes back anyway.
    static QByteArray activeSessionEncryptBytes(const QByteArray &plain, int *status);
    static QByteArray activeSessionDecryptBytes(const QByteArray &cipher, int *status);
    static QByteArray activeSessionEncryptString(const QString &plain, int *status);
    static QString activeSessionDecryptString(const QByteArray &cipher, int *status);
    static QByteArray activeSessionEncryptNumber(long value, int *status);
    static long activeSessionDecryptNumber(
        const QByteArray &cipher, long defaultValue, int *status);
    static QByteArray decodeServerText(const QByteArray &blob, const QByteArray &serverHash);
    static QByteArray serverHash(const QString &password);
    // Empty on failure; `status` receives the core library's status (wrong password or damaged
    // blob).
    static QString databaseKeyFromPassword(
        const QString &password, const QByteArray &keyBlob, int *status = nullptr);
};

// The process-wide object; null before the runtime has set up its directories.
TovraAppContext *runtimeAppContext();
