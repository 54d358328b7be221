#pragma once

#include "core/api/TovraApiHost.h"
#include "core/model/TovraModelHost.h"
#include "core/runtime/TovraRuntimeHost.h"
#include "core/store/TovraStoreHost.h"

// The program's hosts: what the lower libraries need from above, answered by the session, its
// account and contact manager, the environment manager and the core library. Each method may be
// called from any thread. A test fixture derives from them to replace single answers.

class TovraProgramStoreHost : public TovraStoreHost
{
public:
    bool sessionActive() override;
    void applyStoredUserSettings() override;
    QString secureAlias(const QString &userName, int *status) override;
    QByteArray encryptString(const QString &plain, int *status) override;
    QString decryptString(const QByteArray &cipher, int *status) override;
    bool legacyDownload() override;
    void closeSession() override;
    void databaseClosing() override;
    QString databaseKeyFromPassword(
        const QString &password, const QByteArray &keyBlob, TovraDatabaseStatus *status) override;
    QByteArray serverHash(const QString &password) override;
    QByteArray decodeServerText(const QByteArray &keyBlob, const QByteArray &serverHash) override;
    void preRegistrationInit(void **record) override;
    void preRegistrationFree(void **record) override;
    bool preRegistrationHasUserSigningKey(void *record) override;
    void preRegistrationNewUserSigningKey(void **record) override;
    QByteArray preRegistrationUserSigningKeyHash(void *record) override;
    qint64 reapClockSeconds() override;
};

class TovraProgramModelHost : public TovraModelHost
{
public:
    qint64 appClockNow() override;
    bool defaultLifetime(qint32 *lifetime) override;
    qint32 maxMessageTTL() override;
    qint32 maxMessageBOR() override;
    TovraCore::TovraAccount *account() override;
    void contactBackupNeeded() override;
    void clearContactBackupNeeded() override;
    qint32 accountBackupVersion() override;
    void setLastMsgId(qint64 sequenceNumber) override;
    void getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup) override;
    bool postContactBackup(TovraCore::TovraContactMan *manager) override;
    bool postContactRestore(TovraCore::TovraContactMan *manager) override;
    bool postRotateKeys(int number, bool fallback) override;
    bool postStateAck(
        const QString &msgID, const QString &ackText, const QString &vGroupID) override;
};

class TovraProgramApiHost : public TovraApiHost
{
public:
    TovraRequestContext *makeProfileRequest(
        TovraCore::TovraUser *user, TovraProfileJobContext *job) override;
    QList<TovraCore::TovraUser *> usersNeedingValidation() override;
    TovraRequestContext *makeBackupValidation(const QList<TovraCore::TovraUser *> &users) override;
    bool contactBackupPending() override;
    bool handleRequest(TovraTaskThread *worker, TovraRequestContext *context) override;
    bool openSocketSession(TovraTaskThread *worker, TovraRequestContext *context) override;
    bool hasActiveSession() override;
    bool encryptServerSessionBytes(const QByteArray &plain, QByteArray *cipher) override;
    bool decryptServerSessionBytes(const QByteArray &cipher, QByteArray *plain) override;
    QString userNameHash() override;
    QString contextAppId() override;
    QString contextDevId() override;
    QString sessionAppId() override;
    bool networkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent) override;
    bool postponeVerification(TovraNotNowVerificationContext *context) override;
    void updateRoomSigningKeys(const QString &userIdHash) override;
};

// The runtime's factory: the services, the room and one-to-one managers and the environment
// manager; file transfer and conversation control join when their libraries are part of the build.
class TovraProgramRuntimeHost : public TovraRuntimeHost
{
public:
    TovraSwitchboardApi *createSwitchboardService() override;
    TovraMessageApi *createMessageService() override;
    TovraTaskApi *createTaskService() override;
    TovraMockApi *createMockService(const QString &name, int port) override;
    TovraShredderApi *createShredderService(int workerValue) override;
    TovraFriendFinderApi *createFriendFinderService() override;
    TovraFileTransferApi *createFileTransferService() override;
    TovraDirSearchApi *createDirSearchService() override;
    TovraDatabaseApi *createDatabaseService() override;
    TovraSecureRoomApi *createSecureRoomMgr() override;
    TovraOneToOneApi *createOneToOneMgr() override;
    TovraKeyVerificationApi *createKeyVerificationMgr() override;
    TovraAudioVideoControlApi *createAudioVideoControlMgr() override;
    TovraEnvironmentApi *createEnvironmentMgr() override;
    void setProductType(int productType) override;
    void setUserOverride(const QString &userId) override;
    void renameDatabaseForUser(const QString &userId) override;
    void resetSessionForTestMode() override;
    void releaseDownloadMessages(int eventType, QObject *object) override;
    TovraSettingsSources *settingsSources() override;
};
