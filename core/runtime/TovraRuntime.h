#pragma once

#include "core/runtime/TovraEvent.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeComponents.h"

#include <QString>

#include <atomic>
#include <memory>

// Starts the runtime once per process (a call while started does nothing): stores the host's values
// in the process-wide values, creates the runtime, starts the room manager, the task service and the
// switchboard, then sets the started flag. Called by main on the GUI thread.
void runtimeInit(int argc, char **argv, int hostProductType, const QString &hostOrganizationName,
                 const QString &hostApplicationName, const QString &hostDefaultServerUrl,
                 const QString &hostDefaultDirectoryUrl, bool hostIsGui, int hostClientVariant,
                 const QString &hostDataRootOverride, int hostRuntimeMode);

namespace TovraCore {

class TovraRunTimeThread;

// Owns one component through the destroy function its library registered. Readers on other threads
// see either the component or null; reset() clears the pointer before destroying the component.
template <class T>
class TovraOwnedComponent
{
public:
    T *get() const { return m_ptr.load(std::memory_order_acquire); }
    void set(T *object, void (*destroy)(T *))
    {
        m_destroy = destroy;
        m_ptr.store(object, std::memory_order_release);
    }
    void reset()
    {
        T *object = m_ptr.exchange(nullptr, std::memory_order_acq_rel);
        if (object && m_destroy)
            m_destroy(object);
    }

private:
    std::atomic<T *> m_ptr { nullptr };
    void (*m_destroy)(T *) = nullptr;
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

    TovraSwitchboardService *switchboardService() const { return m_switchboard.get(); }
    TovraMessageService *messageService() const { return m_message.get(); }
    TovraTaskService *taskService() const { return m_task.get(); }
    TovraMockService *mockService() const { return m_mock.get(); }
    TovraShredderService *shredderService() const { return m_shredder.get(); }
    TovraFriendFinderService *friendFinderService() const { return m_friendFinder.get(); }
    TovraFileTransferService *fileTransferService() const { return m_fileTransfer.get(); }
    TovraDirSearchService *dirSearchService() const { return m_dirSearch.get(); }
    TovraDatabaseService *databaseService() const { return m_database.get(); }
    TovraSecureRoomMgr *secureRoomMgr() const { return m_secureRoom.get(); }
    TovraOneToOneMgr *oneToOneMgr() const { return m_oneToOne.get(); }
    TovraKeyVerificationMgr *keyVerificationMgr() const { return m_keyVerification.get(); }
    TovraAudioVideoControlMgr *audioVideoControlMgr() const { return m_audioVideoControl.get(); }
    EnvironmentMgr *environmentMgr() const { return m_environment.get(); }
    TovraRunTimeThread *runTimeThread() const { return m_runTimeThread.get(); }

    // Token 1 when useToken1, else token 0. False when the queue cannot make room.
    bool queueEvent(const TovraEvent &event, bool useToken1);
    // Stops and deletes every component in the fixed order; runtimeShutdown calls it.
    void destroyComponents();

private:
    TovraRuntime(int argc, char **argv);
    void startRunTimeThread();

    // Declaration order as the components are listed; destruction goes through destroyComponents.
    std::unique_ptr<TovraRunTimeThread> m_runTimeThread;
    TovraOwnedComponent<TovraSwitchboardService> m_switchboard;
    TovraOwnedComponent<TovraMessageService> m_message;
    TovraOwnedComponent<TovraTaskService> m_task;
    TovraOwnedComponent<TovraMockService> m_mock;
    TovraOwnedComponent<TovraShredderService> m_shredder;
    TovraOwnedComponent<TovraFriendFinderService> m_friendFinder;
    TovraOwnedComponent<TovraFileTransferService> m_fileTransfer;
    TovraOwnedComponent<TovraDirSearchService> m_dirSearch;
    TovraOwnedComponent<TovraDatabaseService> m_database;
    TovraOwnedComponent<TovraSecureRoomMgr> m_secureRoom;
    TovraOwnedComponent<TovraOneToOneMgr> m_oneToOne;
    TovraOwnedComponent<TovraKeyVerificationMgr> m_keyVerification;
    TovraOwnedComponent<TovraAudioVideoControlMgr> m_audioVideoControl;
    TovraOwnedComponent<EnvironmentMgr> m_environment;
    // The tokens are declared after the queue so they are detached before it is destroyed.
    TovraEventQueue m_queue;
    moodycamel::ProducerToken m_token0;
    moodycamel::ProducerToken m_token1;
};

} // namespace TovraCore
