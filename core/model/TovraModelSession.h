#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

namespace TovraCore {
class TovraUser;
}

// What the data model needs of the signed-in session, its account, the environment manager and the
// contact manager, which live in the layers above it. The session layer installs the hooks once at
// start-up on the GUI thread; they are read from any thread. An empty hook behaves as "no session":
// no app clock (-1), no network maxima (0), no default lifetime, nothing to tell the account or the
// contact manager.
struct TovraModelSession
{
    // The app clock's current time in seconds; -1 without a clock.
    std::function<qint64()> appClockNow;
    // The session's default message lifetime; false when the session's status reports a failed
    // core-library call.
    std::function<bool(qint32 *lifetime)> defaultLifetime;
    // The environment manager's maxMessageTTL and maxMessageBOR (0 when unset).
    std::function<qint32()> maxMessageTTL;
    std::function<qint32()> maxMessageBOR;
    // The contact manager: the contact backup is needed / was made.
    std::function<void()> contactBackupNeeded;
    std::function<void()> clearContactBackupNeeded;
    // The account's contact-backup version (bVersion; -1 before the first backup).
    std::function<qint32()> accountBackupVersion;
    // The account's setLastMsgId with the highest sequence number of a stored download batch (the
    // account refuses a value that is not newer), followed by saving the account.
    std::function<void(qint64 sequenceNumber)> setLastMsgId;
    // The contact manager's signalGetProfile: fetch the profiles of these users.
    std::function<void(const QList<TovraCore::TovraUser *> &users, bool needsBackup)> getProfile;
};

void setModelSession(const TovraModelSession &session);
TovraModelSession modelSession();

// Fills the store's hooks that the model provides (secure alias, value encryption, forgetting the
// signed-in user's record when the database closes), keeping the store's other hooks.
void installModelStoreHooks();

namespace TovraModel {
// Shortcuts over the hooks above.
qint64 appClockNow();
qint32 maxMessageTTL();
qint32 maxMessageBOR();
void markContactBackupNeeded();
void clearContactBackupNeeded();
void setLastMsgId(qint64 sequenceNumber);
void getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup);
// "now" of the user record: the current time in milliseconds divided by 1000.
qint64 nowSeconds();
} // namespace TovraModel
