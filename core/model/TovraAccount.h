#pragma once

#include "core/store/TovraDBObject.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace TovraCore {

// The signed-in account: the single row of Tovra_Account. Owned by the signed-in session. Callable
// from any thread; every database access holds the database mutex.
class TovraAccount : public TovraDBObject
{
public:
    TovraAccount();
    // Registration: a new account (marked dirty when id is -1, so that the first save inserts it).
    TovraAccount(const QByteArray &userName, const QByteArray &appID, const QByteArray &refreshKey,
        const QByteArray &rootKeys, const QByteArray &ePrivateKey, qint32 lastAPID,
        const QByteArray &userSigningKey, const QByteArray &verifyInfo, qint32 id);
    // Loads the row with this _id; a missing row leaves the start values.
    explicit TovraAccount(qint32 id);
    ~TovraAccount() override;

    // Inserts or updates the row. True when it inserted. A failed write reports false and leaves
    // the record dirty (and unstored when it was new).
    bool save();
    bool Save() override { return save(); }
    void emptyHook() override { }

    // Records the highest downloaded message sequence number; 0 always resets it.
    bool setLastMsgId(qint64 msn);
    // 1 when Tovra_Account holds exactly one row whose _id is 1; -201 otherwise.
    static qint32 checkAccountRow();

    QByteArray userName;
    QByteArray appID;
    QByteArray wsSeed;
    QByteArray refreshKey;
    QByteArray rootKeys;
    QByteArray ePrivateKey;
    bool ePrivateKeyMig = false;
    QByteArray defaultTTL;
    QByteArray sessionTimeout;
    qint64 highE = 0;
    qint64 lastAPID = 0;
    QString gcmID;
    QByteArray userSigningKey;
    QByteArray verifyInfo;
    QByteArray envJson;
    bool afEnable = true;
    qint32 afSpeed = 3;
    bool needsBackup = false;
    bool isNewUser = true;
    bool connectPopup = false;
    bool wasSynced = false;
    bool vibrateEnabled = true;
    bool migrationDoneV3 = true;
    qint32 bVersion = -1;
    qint32 lastLogoutTime = 0;
    qint32 lastScanTime = 0;
    qint64 lastMsgId = 0;
    bool isFriendFinderEnabled = true;
    qint64 bootTime = 0;
    qint32 lastEnterpriseDirectoryUpdate = 0;
    QString networkId;
    QString networkName;
    QString networkAdminEmail;
    std::unique_ptr<QImage> networkImage;
    qint32 networkVersion = -1;
    // When the last sign-in of this account completed, in ms since 1970; 0 before the first.
    qint64 lastLoginTime = 0;

private:
    void load(qint32 rowId);
};

} // namespace TovraCore

// Thin operations over the core library (call convention of core/runtime/CFBridge.h).
// The decrypted configuration text; empty when the passphrase does not open it.
QString decryptConfiguration(const QString &passphrase, const QByteArray &contents);
// The password hash for the salt; empty when none came back.
QString createAuthHash(const QString &password, const QString &salt);
// Installs the server keys; always true.
bool setServerKeys(const QStringList &keys);
