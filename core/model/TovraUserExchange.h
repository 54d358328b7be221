#pragma once

#include "platform/cflite/CFLiteTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TovraUserStorage;
struct TovraAppStorage;

namespace TovraCore {

class TovraApp;
class TovraUser;

// A user's exchange with the core library: the library's user and device records turned into
// listed user records (merging into the one already listed) and back. Holds no state; callable
// from any thread, the records it merges follow the user record's own rule.
class TovraUserExchange
{
public:
    static TovraUser *importUserStorage(const TovraUserStorage *record, bool fullUpdate,
        bool replaceValidatedApps, bool returnExisting, bool markFoundNow, bool takeVerified,
        bool deferSave);
    static TovraUser *fromUserStorage(
        const TovraUserStorage *record, bool markFoundNow, bool deferSave);
    static TovraUser *fromValidatedUserStorage(const TovraUserStorage *record);
    static QList<TovraUser *> fromUserStorageArray(
        CFArrayRef records, bool fullUpdate, bool returnExisting, bool markFoundNow);
    static TovraUser *createUserWithUsername(const QString &name, int *status);
    static TovraUserStorage *exportUserStorage(const TovraUser *user, bool withAttributes);
    static TovraAppStorage *toCoreApp(const TovraApp *app, void *ownerHandle);
    static TovraUserStorage *exportUserStorageWithApps(
        const TovraUser *user, const QList<TovraApp *> &apps);
    static CFArrayRef exportUserStorageArray(
        const QList<TovraUser *> &users, bool withDevices, bool forBackup);

    // The user name decoded from the user's library record; the library's status.
    static int decodeUserName(TovraUser &user);
    static QString getSecureAlias(const QString &name, int *status);
    // A new name under the same user id: new alias and encrypted name, saved and announced.
    static void updateUserName(TovraUser &user, const QString &name);
    static QByteArray signingKeyFromCore(const TovraUser *user, int *status);
    static QByteArray signingKeyHashFromCore(const TovraUser *user, int *status);
};

} // namespace TovraCore
