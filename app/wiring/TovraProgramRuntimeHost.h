#pragma once

#include "core/api/TovraWorkerBase.h"
#include "core/runtime/TovraRuntimeHost.h"

// The runtime's factory in the program: every service, the room, one-to-one, key verification and
// call-control managers, file transfer and the environment manager. Its services start their
// threads as start says: the program's own host leaves them for the first use or the sign-in.
class TovraProgramRuntimeHost : public TovraRuntimeHost
{
public:
    explicit TovraProgramRuntimeHost(
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce)
        : m_threadStart(start)
    { }
    // Before runtimeInit: the services made from then on start their threads so.
    void setThreadStart(TovraWorkerBase::ThreadStart start) { m_threadStart = start; }
    TovraWorkerBase::ThreadStart threadStart() const { return m_threadStart; }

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

private:
    TovraWorkerBase::ThreadStart m_threadStart;
};
