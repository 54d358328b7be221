#pragma once

#include "core/store/TovraDBObject.h"
#include "platform/cflite/CFLiteTypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

struct TovraUserStorage;
struct TovraAppStorage;

namespace TovraCore {

class TovraApp;

// A person the program knows: one row of Tovra_User, keyed by userIDHash in the global user list,
// which holds it. The user owns its picture, not its devices (the device list owns those). Callable
// from any thread; the record has no lock of its own, so one user must not be merged on two threads
// at once. Database work holds the database mutex. The SQL lives in TovraUserRow, the exchange with
// the core library in TovraUserExchange, the picture in TovraUserPicture and the shown names in
// TovraUserDisplay.
class TovraUser : public TovraDBObject
{
public:
    // Verification states.
    static constexpr qint32 kUnknown = -1;
    static constexpr qint32 kUnverified = 0;
    static constexpr qint32 kPending = 1;
    static constexpr qint32 kVerified = 2;

    // From values (the import): loads the listed row of the same hash first, merges, saves (unless
    // deferSave) and lists the user.
    TovraUser(const QString &userIDHash, const QString &userAliasHash, const QByteArray &userIDSec,
        const QByteArray &userAlias, const QByteArray &userNameSec,
        const QByteArray &userSigningKey, const QByteArray &uspsSec, bool markFoundNow,
        bool deferSave);
    // From a row identifier: loads the row and its devices unless id is -1.
    explicit TovraUser(qint32 id);
    ~TovraUser() override;

    bool Save() override { return save(); }
    void emptyHook() override { }

    // ---- Storage
    void load();
    void loadApps();
    QStringList appIdHashes() const;
    // Inserts or updates the row, then saves the devices. Returns whether the user was new; false
    // when a write failed (the user then stays dirty, and unstored when it was new). With saving
    // switched off it writes nothing and returns whether the user is new.
    bool save();
    static int bulkInsert(const QList<TovraUser *> &users);
    static int bulkUpdate(const QList<TovraUser *> &users);
    // Callers hold the database mutex.
    static int nextUserId();
    static bool removeFromDatabase(TovraUser *user);
    void removeRecord();
    void deleteAllApps();
    static void loadAllUsers(bool dump);

    // ---- Exchange with the core library
    static TovraUser *importUserStorage(const TovraUserStorage *record, bool fullUpdate,
        bool replaceValidatedApps, bool returnExisting, bool markFoundNow, bool takeVerified,
        bool deferSave);
    static TovraUser *fromUserStorage(
        const TovraUserStorage *record, bool markFoundNow, bool deferSave);
    static TovraUser *fromValidatedUserStorage(const TovraUserStorage *record);
    static QList<TovraUser *> fromUserStorageArray(
        CFArrayRef records, bool fullUpdate, bool returnExisting, bool markFoundNow);
    static TovraUser *createUserWithUsername(const QString &name, int *status);
    // New library records; the caller frees them with the library's free functions.
    static TovraUserStorage *exportUserStorage(const TovraUser *user, bool withAttributes);
    static TovraUserStorage *exportUserStorageWithApps(
        const TovraUser *user, const QList<TovraApp *> &apps);
    static CFArrayRef exportUserStorageArray(
        const QList<TovraUser *> &users, bool withDevices, bool forBackup);
    static TovraAppStorage *toCoreApp(const TovraApp *app, void *ownerHandle);

    QString userId() const;
    QString userIdHash() const { return userIDHash; }
    // The id of the one-to-one conversation with this user, made once per session and user hash:
    // it depends on nothing else, and every received message checks it. Empty on failure.
    QString oneToOneVGroupID();
    QString getUserName();
    int decodeUserName();
    static int userNameType(const QString &name);
    static QString getSecureAlias(const QString &name, int *status);
    bool setUserName(const QString &name, bool markBackup);
    void updateUserName(const QString &name);
    static QByteArray signingKeyFromCore(const TovraUser *user, int *status);
    static QByteArray signingKeyHashFromCore(const TovraUser *user, int *status);
    QByteArray signingKey() const;
    // The signed-in user's own record, cached until the session or the database closes.
    static TovraUser *getSelfUser();
    static void resetSelfUser();
    static bool isSelfUser(const TovraUser *user);

    void addApp(TovraApp *app);
    TovraApp *findApp(const QString &appIDHash) const;
    void updateAliasAndKey(const QString &newAliasHash, const QByteArray &newAlias,
        const QByteArray &newNameSec, const QByteArray &newSigningKey,
        bool resetVerificationOnKeyChange);

    // ---- Attributes, verification, lookups
    void setFirstName(const QString &value);
    void setMiddleName(const QString &value);
    void setLastName(const QString &value);
    void setBlocked(bool value);
    void setStarred(bool value);
    bool setHidden(bool value);
    void setNetworkFlag(qint32 value, bool save);
    void setTimeFound();
    void setTimeLastActive();
    // Replaces (or with a null image removes) the picture; a picture that cannot be encrypted is
    // not stored and the previous one stays.
    void setUserImage(const QImage *image);
    // Reads and decrypts the stored picture when the user has none yet; an existing picture is
    // kept, so a pointer to it stays valid. Any thread.
    void loadSecureProfileImage();
    QByteArray userImageSecCopy() const;
    void setVerified();
    void setVerifiedState(bool markBackup);
    void setVerificationPending();
    void setUnverified();
    void resetVerification();
    void setAppsVerified();
    void clearAppsVerified();
    void saveAndNotify(bool markBackup);
    void notifyChanged();
    bool addToUserList();
    QString getDisplayName(bool allowUserName);
    QString fullName() const;
    QStringList mentionNames();
    QStringList mentionKeys();
    bool isFoundWithinDay() const;
    bool isActiveWithinWeek() const;
    qint32 getNetworkFlag() const { return networkFlag; }
    QList<TovraApp *> validatedAppsCopy() const { return validatedApps; }
    static TovraUser *findByUserID(const QString &userId);
    static TovraUser *findByName(const QString &name);
    static void getAllUsers(QList<TovraUser *> &out);
    // The listed user under that hash, or null.
    static TovraUser *findInList(const QString &userIDHash);
    void dumpUser();

    QString userName;
    QString userCustomName;
    QString userIDHash;
    QString userAliasHash;
    QByteArray userIDSec;
    QByteArray userAlias;
    QByteArray userNameSec;
    QByteArray userSigningKey;
    QByteArray uspsSec;
    QList<TovraApp *> apps;
    QList<TovraApp *> validatedApps;
    bool isHidden = false;
    std::atomic<bool> pictureLoaded { false };
    qint32 nameType = -1;
    std::unique_ptr<QImage> picture;
    QByteArray userImageSec;
    bool isStarred = false;
    bool isBlocked = false;
    std::atomic<bool> nameDecoded { false };
    qint64 timeFound = 0;
    qint64 timeLastActive = 0;
    qint32 Verified = 0;
    bool useSecureMedia = false;
    qint32 profileTimeStamp = 0;
    // When the profile was last requested from the server (seconds since 1970; 0 = never). In
    // memory only; written by the profile request and read by the profile job, on any thread.
    std::atomic<qint64> lastProfileRequestTime { 0 };
    qint32 networkFlag = 0;
    QString firstName;
    QString middleName;
    QString lastName;
    bool changed = false;

private:
    friend class TovraUserPicture;
    // Guards picture and userImageSec between the threads that load and set the picture.
    mutable QMutex m_pictureMutex;
    // The one-to-one conversation id and what it was made for (any thread).
    QMutex m_vGroupMutex;
    QString m_oneToOneVGroupID;
    const void *m_vGroupSession = nullptr;
    QString m_vGroupUserHash;

public:
    // ---- For the view models
    // Loads the picture when needed and copies it under the picture lock, so that a reader on the
    // GUI thread never sees a picture being replaced. False when the user has no picture object
    // even after loading (a stored but empty picture gives true and a null image).
    bool profileImageCopy(QImage *out);
};

} // namespace TovraCore
