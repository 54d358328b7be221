#pragma once

#include "core/runtime/TovraEvent.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeHost.h"

#include <QString>

#include <atomic>
#include <memory>

// Starts the runtime once per process (a call while started does nothing): stores the host's values
// in the process-wide values, creates the runtime, starts the room manager, the task service and
// the switchboard, then sets the started flag. Called by main on the GUI thread.
void runtimeInit(int argc, char **argv, int hostProductType, const QString &hostOrganizationName,
    const QString &hostApplicationName, const QString &hostDefaultServerUrl,
    const QString &hostDefaultDirectoryUrl, bool hostIsGui, int hostClientVariant,
    const QString &hostDataRootOverride, int hostRuntimeMode);

namespace TovraCore {

class TovraRunTimeThread;

// Owns one component through the interface the factory returned. Readers on other threads see
// either the component or null; reset() clears the pointer before deleting the component.
template <class T> class TovraOwnedComponent
{
public:
    T *get() const { return m_ptr.load(std::memory_order_acquire); }
    void set(T *object) { m_ptr.store(object, std::memory_order_release); }
    void reset() { delete m_ptr.exchange(nullptr, std::memory_order_acq_rel); }
    // The component's own object through the interface's accessor, or null.
    template <class R> R *object(R *(T::*accessor)()) const
    {
        T *api = get();
        return api ? (api->*accessor)() : nullptr;
    }

private:
    std::atomic<T *> m_ptr { nullptr };
};

// The composition root of the messaging core: one object per process that owns the event queue,
// every background service, the four message-subscriber managers and the environment manager.
// Created and shut down on the GUI thread.
class TovraRuntime
{
public:
    // Returns the one runtime, constructing it on the first call; later calls ignore the arguments.
    static TovraRuntime *instance(int argc, char **argv);
    // The runtime if it was constructed (from the start of its construction on), else null.
    static TovraRuntime *existing();

    virtual ~TovraRuntime();
    TovraRuntime(const TovraRuntime &) = delete;
    TovraRuntime &operator=(const TovraRuntime &) = delete;

    TovraSwitchboardService *switchboardService() const
    {
        return m_switchboard.object(&TovraSwitchboardApi::switchboardService);
    }
    TovraMessageService *messageService() const
    {
        return m_message.object(&TovraMessageApi::messageService);
    }
    MessageComposer *messageComposer() const
    {
        return m_message.object(&TovraMessageApi::messageComposer);
    }
    TovraTaskService *taskService() const { return m_task.object(&TovraTaskApi::taskService); }
    TovraMockService *mockService() const { return m_mock.object(&TovraMockApi::mockService); }
    TovraShredderService *shredderService() const
    {
        return m_shredder.object(&TovraShredderApi::shredderService);
    }
    TovraFriendFinderService *friendFinderService() const
    {
        return m_friendFinder.object(&TovraFriendFinderApi::friendFinderService);
    }
    TovraFileTransferService *fileTransferService() const
    {
        return m_fileTransfer.object(&TovraFileTransferApi::fileTransferService);
    }
    TovraDirSearchService *dirSearchService() const
    {
        return m_dirSearch.object(&TovraDirSearchApi::dirSearchService);
    }
    TovraDatabaseService *databaseService() const
    {
        return m_database.object(&TovraDatabaseApi::databaseService);
    }
    TovraSecureRoomMgr *secureRoomMgr() const
    {
        return m_secureRoom.object(&TovraSecureRoomApi::secureRoomMgr);
    }
    TovraOneToOneMgr *oneToOneMgr() const
    {
        return m_oneToOne.object(&TovraOneToOneApi::oneToOneMgr);
    }
    TovraKeyVerificationMgr *keyVerificationMgr() const
    {
        return m_keyVerification.object(&TovraKeyVerificationApi::keyVerificationMgr);
    }
    TovraAudioVideoControlMgr *audioVideoControlMgr() const
    {
        return m_audioVideoControl.object(&TovraAudioVideoControlApi::audioVideoControlMgr);
    }
    EnvironmentMgr *environmentMgr() const
    {
        return m_environment.object(&TovraEnvironmentApi::environmentMgr);
    }

    // The interfaces the runtime's forwarders call; null when the component does not exist.
    TovraSwitchboardApi *switchboardApi() const { return m_switchboard.get(); }
    TovraMessageApi *messageApi() const { return m_message.get(); }
    TovraTaskApi *taskApi() const { return m_task.get(); }
    TovraShredderApi *shredderApi() const { return m_shredder.get(); }
    TovraFriendFinderApi *friendFinderApi() const { return m_friendFinder.get(); }
    TovraFileTransferApi *fileTransferApi() const { return m_fileTransfer.get(); }
    TovraDatabaseApi *databaseApi() const { return m_database.get(); }
    TovraSecureRoomApi *secureRoomApi() const { return m_secureRoom.get(); }
    TovraRunTimeThread *runTimeThread() const { return m_runTimeThread.get(); }

    // Token 1 when useToken1, else token 0. False when the queue cannot make room.
    bool queueEvent(const TovraEvent &event, bool useToken1);
    // Starts the threads every service left for later; runtimeStartServiceThreads calls it.
    void startServiceThreads();
    // Stops and deletes every component in the fixed order; runtimeShutdown calls it.
    void destroyComponents();

private:
    TovraRuntime(int argc, char **argv);
    void startRunTimeThread();

    // Declaration order as the components are listed; destruction goes through destroyComponents.
    std::unique_ptr<TovraRunTimeThread> m_runTimeThread;
    TovraOwnedComponent<TovraSwitchboardApi> m_switchboard;
    TovraOwnedComponent<TovraMessageApi> m_message;
    TovraOwnedComponent<TovraTaskApi> m_task;
    TovraOwnedComponent<TovraMockApi> m_mock;
    TovraOwnedComponent<TovraShredderApi> m_shredder;
    TovraOwnedComponent<TovraFriendFinderApi> m_friendFinder;
    TovraOwnedComponent<TovraFileTransferApi> m_fileTransfer;
    TovraOwnedComponent<TovraDirSearchApi> m_dirSearch;
    TovraOwnedComponent<TovraDatabaseApi> m_database;
    TovraOwnedComponent<TovraSecureRoomApi> m_secureRoom;
    TovraOwnedComponent<TovraOneToOneApi> m_oneToOne;
    TovraOwnedComponent<TovraKeyVerificationApi> m_keyVerification;
    TovraOwnedComponent<TovraAudioVideoControlApi> m_audioVideoControl;
    TovraOwnedComponent<TovraEnvironmentApi> m_environment;
    // The tokens are declared after the queue so they are detached before it is destroyed.
    TovraEventQueue m_queue;
    moodycamel::ProducerToken m_token0;
    moodycamel::ProducerToken m_token1;
};

} // namespace TovraCore
