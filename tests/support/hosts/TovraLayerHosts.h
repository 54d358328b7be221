#pragma once

// The host fixture of the tests below the server API (store, model): the hosts of the store, the
// model and the runtime answered by those layers and the core library alone, without the
// program's wiring, each answer replaceable by the test (set on_<method>). Their own answers are
// those of a process without the session object: no app clock, no environment manager, no
// account, nothing posted, and no runtime component. The hosts installed before are put back when
// the fixture goes.

#include "core/model/TovraModelHost.h"
#include "core/runtime/TovraRuntimeHost.h"
#include "core/store/TovraStoreHost.h"
#include "support/hosts/TovraHostAnswers.h"

class TovraCoreStoreHost : public TovraStoreHost
{
public:
    bool sessionActive() override;
    void applyStoredUserSettings() override { }
    QString secureAlias(const QString &userName, int *status) override;
    QByteArray encryptString(const QString &plain, int *status) override;
    QString decryptString(const QByteArray &cipher, int *status) override;
    bool legacyDownload() override { return false; }
    void closeSession() override { }
    void databaseClosing() override;
    QString databaseKeyFromPassword(
        const QString &password, const QByteArray &keyBlob, TovraDatabaseStatus *status) override;
    QByteArray serverHash(const QString &password) override;
    QByteArray decodeServerText(const QByteArray &keyBlob, const QByteArray &serverHash) override;
    void preRegistrationInit(TovraPreRegistrationRecord **record) override;
    void preRegistrationFree(TovraPreRegistrationRecord **record) override;
    bool preRegistrationHasUserSigningKey(const TovraPreRegistrationRecord *record) override;
    void preRegistrationNewUserSigningKey(TovraPreRegistrationRecord **record) override;
    QByteArray preRegistrationUserSigningKeyHash(TovraPreRegistrationRecord *record) override;
    qint64 reapClockSeconds() override;
};

class TovraCoreModelHost : public TovraModelHost
{
public:
    qint64 appClockNow() override { return -1; }
    bool defaultLifetime(qint32 *) override { return false; }
    qint32 maxMessageTTL() override { return 0; }
    qint32 maxMessageBOR() override { return 0; }
    TovraCore::TovraAccount *account() override { return nullptr; }
    void contactBackupNeeded() override { }
    void clearContactBackupNeeded() override { }
    qint32 accountBackupVersion() override { return -1; }
    void setLastMsgId(qint64) override { }
    void getProfile(const QList<TovraCore::TovraUser *> &, bool) override { }
    bool postContactBackup(TovraCore::TovraContactMan *) override { return false; }
    bool postContactRestore(TovraCore::TovraContactMan *) override { return false; }
    bool postRotateKeys(int, bool) override { return false; }
    bool postStateAck(const QString &, const QString &, const QString &) override { return false; }
};

// Makes no component: a test hands the runtime the stand-ins it needs.
class TovraCoreRuntimeHost : public TovraRuntimeHost
{
public:
    TovraSwitchboardApi *createSwitchboardService() override { return nullptr; }
    TovraMessageApi *createMessageService() override { return nullptr; }
    TovraTaskApi *createTaskService() override { return nullptr; }
    TovraMockApi *createMockService(const QString &, int) override { return nullptr; }
    TovraShredderApi *createShredderService(int) override { return nullptr; }
    TovraFriendFinderApi *createFriendFinderService() override { return nullptr; }
    TovraFileTransferApi *createFileTransferService() override { return nullptr; }
    TovraDirSearchApi *createDirSearchService() override { return nullptr; }
    TovraDatabaseApi *createDatabaseService() override { return nullptr; }
    TovraSecureRoomApi *createSecureRoomMgr() override { return nullptr; }
    TovraOneToOneApi *createOneToOneMgr() override { return nullptr; }
    TovraKeyVerificationApi *createKeyVerificationMgr() override { return nullptr; }
    TovraAudioVideoControlApi *createAudioVideoControlMgr() override { return nullptr; }
    TovraEnvironmentApi *createEnvironmentMgr() override { return nullptr; }
    void setProductType(int productType) override;
    void setUserOverride(const QString &userId) override;
    void renameDatabaseForUser(const QString &userId) override;
    void resetSessionForTestMode() override { }
    void releaseDownloadMessages(int, QObject *) override { }
    TovraSettingsSources *settingsSources() override { return nullptr; }
};

using TovraLayerStoreHost = TovraAnsweringStoreHost<TovraCoreStoreHost>;
using TovraLayerModelHost = TovraAnsweringModelHost<TovraCoreModelHost>;
using TovraLayerRuntimeHost = TovraAnsweringRuntimeHost<TovraCoreRuntimeHost>;

class TovraLayerHosts
{
public:
    TovraLayerHosts();
    ~TovraLayerHosts();
    // One fixture for the whole test program, installed on first use.
    static TovraLayerHosts &shared();
    // Drops every replaced answer: the layers' own answers again.
    void reset();
    TovraLayerHosts(const TovraLayerHosts &) = delete;
    TovraLayerHosts &operator=(const TovraLayerHosts &) = delete;

    TovraLayerRuntimeHost runtime;
    TovraLayerStoreHost store;
    TovraLayerModelHost model;

private:
    TovraRuntimeHost *m_previousRuntime;
    TovraStoreHost *m_previousStore;
    TovraModelHost *m_previousModel;
};
