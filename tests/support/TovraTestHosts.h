#pragma once

// The tests' one wiring fixture: installs the program's hosts through installHosts, as main does,
// each with single answers replaceable by the test (set on_<method>; an empty one keeps the
// program's answer). The hosts installed before are put back when the fixture goes.

#include "app/wiring/TovraHosts.h"
#include "app/wiring/TovraWiring.h"
#include "core/runtime/TovraSettings.h"

#include <functional>

#define TOVRA_TEST_ANSWER(Ret, name, Params, Args)                                                 \
    std::function<Ret Params> on_##name;                                                           \
    Ret name Params override                                                                       \
    {                                                                                              \
        return on_##name ? on_##name Args : Base::name Args;                                       \
    }

class TovraTestStoreHost : public TovraProgramStoreHost
{
    using Base = TovraProgramStoreHost;

public:
    TOVRA_TEST_ANSWER(bool, sessionActive, (), ())
    TOVRA_TEST_ANSWER(void, applyStoredUserSettings, (), ())
    TOVRA_TEST_ANSWER(
        QString, secureAlias, (const QString &userName, int *status), (userName, status))
    TOVRA_TEST_ANSWER(
        QByteArray, encryptString, (const QString &plain, int *status), (plain, status))
    TOVRA_TEST_ANSWER(
        QString, decryptString, (const QByteArray &cipher, int *status), (cipher, status))
    TOVRA_TEST_ANSWER(bool, legacyDownload, (), ())
    TOVRA_TEST_ANSWER(void, closeSession, (), ())
    TOVRA_TEST_ANSWER(void, databaseClosing, (), ())
    TOVRA_TEST_ANSWER(QString, databaseKeyFromPassword,
        (const QString &password, const QByteArray &blob, TovraDatabaseStatus *status),
        (password, blob, status))
    TOVRA_TEST_ANSWER(QByteArray, serverHash, (const QString &password), (password))
    TOVRA_TEST_ANSWER(QByteArray, decodeServerText,
        (const QByteArray &blob, const QByteArray &hash), (blob, hash))
    TOVRA_TEST_ANSWER(void, preRegistrationInit, (TovraPreRegistrationRecord * *record), (record))
    TOVRA_TEST_ANSWER(void, preRegistrationFree, (TovraPreRegistrationRecord * *record), (record))
    TOVRA_TEST_ANSWER(bool, preRegistrationHasUserSigningKey,
        (const TovraPreRegistrationRecord *record), (record))
    TOVRA_TEST_ANSWER(
        void, preRegistrationNewUserSigningKey, (TovraPreRegistrationRecord * *record), (record))
    TOVRA_TEST_ANSWER(QByteArray, preRegistrationUserSigningKeyHash,
        (TovraPreRegistrationRecord * record), (record))
    TOVRA_TEST_ANSWER(qint64, reapClockSeconds, (), ())
};

class TovraTestModelHost : public TovraProgramModelHost
{
    using Base = TovraProgramModelHost;

public:
    TOVRA_TEST_ANSWER(qint64, appClockNow, (), ())
    TOVRA_TEST_ANSWER(bool, defaultLifetime, (qint32 * lifetime), (lifetime))
    TOVRA_TEST_ANSWER(qint32, maxMessageTTL, (), ())
    TOVRA_TEST_ANSWER(qint32, maxMessageBOR, (), ())
    TOVRA_TEST_ANSWER(TovraCore::TovraAccount *, account, (), ())
    TOVRA_TEST_ANSWER(void, contactBackupNeeded, (), ())
    TOVRA_TEST_ANSWER(void, clearContactBackupNeeded, (), ())
    TOVRA_TEST_ANSWER(qint32, accountBackupVersion, (), ())
    TOVRA_TEST_ANSWER(void, setLastMsgId, (qint64 sequenceNumber), (sequenceNumber))
    TOVRA_TEST_ANSWER(void, getProfile,
        (const QList<TovraCore::TovraUser *> &users, bool needsBackup), (users, needsBackup))
    TOVRA_TEST_ANSWER(bool, postContactBackup, (TovraCore::TovraContactMan * manager), (manager))
    TOVRA_TEST_ANSWER(bool, postContactRestore, (TovraCore::TovraContactMan * manager), (manager))
    TOVRA_TEST_ANSWER(bool, postRotateKeys, (int number, bool fallback), (number, fallback))
    TOVRA_TEST_ANSWER(bool, postStateAck,
        (const QString &msgID, const QString &ackText, const QString &vGroupID),
        (msgID, ackText, vGroupID))
};

class TovraTestApiHost : public TovraProgramApiHost
{
    using Base = TovraProgramApiHost;

public:
    TOVRA_TEST_ANSWER(TovraRequestContext *, makeProfileRequest,
        (TovraCore::TovraUser * user, TovraProfileJobContext *job), (user, job))
    TOVRA_TEST_ANSWER(QList<TovraCore::TovraUser *>, usersNeedingValidation, (), ())
    TOVRA_TEST_ANSWER(TovraRequestContext *, makeBackupValidation,
        (const QList<TovraCore::TovraUser *> &users), (users))
    TOVRA_TEST_ANSWER(bool, contactBackupPending, (), ())
    TOVRA_TEST_ANSWER(bool, handleRequest, (TovraTaskThread * worker, TovraRequestContext *context),
        (worker, context))
    TOVRA_TEST_ANSWER(bool, openSocketSession,
        (TovraTaskThread * worker, TovraRequestContext *context), (worker, context))
    TOVRA_TEST_ANSWER(bool, hasActiveSession, (), ())
    TOVRA_TEST_ANSWER(bool, encryptServerSessionBytes,
        (const QByteArray &plain, QByteArray *cipher), (plain, cipher))
    TOVRA_TEST_ANSWER(bool, decryptServerSessionBytes,
        (const QByteArray &cipher, QByteArray *plain), (cipher, plain))
    TOVRA_TEST_ANSWER(QString, userNameHash, (), ())
    TOVRA_TEST_ANSWER(QString, contextAppId, (), ())
    TOVRA_TEST_ANSWER(QString, contextDevId, (), ())
    TOVRA_TEST_ANSWER(QString, sessionAppId, (), ())
    TOVRA_TEST_ANSWER(bool, networkIsOnline,
        (QNetworkConfigurationManager * &manager, QObject *parent), (manager, parent))
    TOVRA_TEST_ANSWER(
        bool, postponeVerification, (TovraNotNowVerificationContext * context), (context))
    TOVRA_TEST_ANSWER(void, updateRoomSigningKeys, (const QString &userIdHash), (userIdHash))
    // The common case of the network tests: answer online (or offline) without asking the bearer.
    void setOnline(bool online)
    {
        on_networkIsOnline
            = [online](QNetworkConfigurationManager *&, QObject *) { return online; };
    }
};

class TovraTestRuntimeHost : public TovraProgramRuntimeHost
{
    using Base = TovraProgramRuntimeHost;

public:
    TOVRA_TEST_ANSWER(TovraSwitchboardApi *, createSwitchboardService, (), ())
    TOVRA_TEST_ANSWER(TovraMessageApi *, createMessageService, (), ())
    TOVRA_TEST_ANSWER(TovraTaskApi *, createTaskService, (), ())
    TOVRA_TEST_ANSWER(
        TovraMockApi *, createMockService, (const QString &name, int port), (name, port))
    TOVRA_TEST_ANSWER(TovraShredderApi *, createShredderService, (int workerValue), (workerValue))
    TOVRA_TEST_ANSWER(TovraFriendFinderApi *, createFriendFinderService, (), ())
    TOVRA_TEST_ANSWER(TovraFileTransferApi *, createFileTransferService, (), ())
    TOVRA_TEST_ANSWER(TovraDirSearchApi *, createDirSearchService, (), ())
    TOVRA_TEST_ANSWER(TovraDatabaseApi *, createDatabaseService, (), ())
    TOVRA_TEST_ANSWER(TovraSecureRoomApi *, createSecureRoomMgr, (), ())
    TOVRA_TEST_ANSWER(TovraOneToOneApi *, createOneToOneMgr, (), ())
    TOVRA_TEST_ANSWER(TovraKeyVerificationApi *, createKeyVerificationMgr, (), ())
    TOVRA_TEST_ANSWER(TovraAudioVideoControlApi *, createAudioVideoControlMgr, (), ())
    TOVRA_TEST_ANSWER(TovraEnvironmentApi *, createEnvironmentMgr, (), ())
    TOVRA_TEST_ANSWER(void, setProductType, (int productType), (productType))
    TOVRA_TEST_ANSWER(void, setUserOverride, (const QString &userId), (userId))
    TOVRA_TEST_ANSWER(void, renameDatabaseForUser, (const QString &userId), (userId))
    TOVRA_TEST_ANSWER(void, resetSessionForTestMode, (), ())
    TOVRA_TEST_ANSWER(
        void, releaseDownloadMessages, (int eventType, QObject *object), (eventType, object))
    TOVRA_TEST_ANSWER(TovraSettingsSources *, settingsSources, (), ())
    TOVRA_TEST_ANSWER(qint64, monotonicMs, (), ())
    TOVRA_TEST_ANSWER(qint64, systemTimeSecs, (), ())
};

#undef TOVRA_TEST_ANSWER

class TovraTestHosts
{
public:
    TovraTestHosts();
    ~TovraTestHosts();
    // One fixture for the whole test program, installed on first use.
    static TovraTestHosts &shared();
    // Drops every replaced answer: the program's answers again.
    void reset();
    TovraTestHosts(const TovraTestHosts &) = delete;
    TovraTestHosts &operator=(const TovraTestHosts &) = delete;

    TovraTestRuntimeHost runtime;
    TovraTestStoreHost store;
    TovraTestModelHost model;
    TovraTestApiHost api;

private:
    TovraHostSet m_previous;
};
