#pragma once

#include <QByteArray>
#include <QString>

namespace TovraCore {

class TovraSession;

// The session's files in the data root: the storage-key cache ("skc.tvr"/"skd.tvr") and the
// device-key cache ("dkc.tvr"/"dkd.tvr"), written atomically and readable by the owner only, and
// the device settings ("ds.tvr") the core session opens with.
class TovraSessionKeyFiles
{
public:
    // The session's storage keys cached; the database key they give, empty on failure. Puts the
    // session into the cached-key time-out.
    static QString createStorageKeyCache(TovraSession &session);
    static bool createDeviceKeyCache(const QString &databaseKey, const QString &password);
    static QByteArray loadStorageKeyCache();
    // From the storage-key cache, else from the device-key cache; empty when neither opens.
    static QString databaseKeyFromCache();
    static QString databaseKeyFromDeviceKeyCache();
    // Also takes the active session out of the cached-key time-out.
    static void removeStorageKeyCache();
    static void removeDeviceKeyCache();
    // Empty when there is none.
    static QByteArray deviceSettings();
};

} // namespace TovraCore
