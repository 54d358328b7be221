#pragma once

#include "core/runtime/TovraRuntimeHost.h"

// The runtime's factory in the program: every service, the room, one-to-one, key verification and
// call-control managers, file transfer and the environment manager.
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
