#pragma once

// Password accounts: the password cache, the password change, the move to the newer server API and
// short replies (call convention of core/runtime/CFBridge.h).

#include <QByteArray>
#include <QString>

// The password kept in a device key cache (the cache's two parts) for the user; *status gets the
// core status.
QString tovraPasswordFromCache(
    const QString &userSid, const QByteArray &first, const QByteArray &second, int *status);
// The "/doChangePw.php" text of the active session; empty on failure (materials A and B come from
// the registration check that proved the old password).
QString passwordChangeRequestString(const QString &oldPassword, const QString &newPassword,
    const QByteArray &materialA, const QByteArray &materialB);
// The "/migrate_117.php" text of the active session; empty with *status an error on failure.
QString tovraMigrationRequestString(
    const QByteArray &seed, const QByteArray &newRefreshKey, int *status);
// The server code of a short session reply (0 accepted); *status gets the core status.
int tovraIntReplyCode(const QByteArray &reply, int *status);
// A new random 32-byte key.
QByteArray tovraRandomKey();
