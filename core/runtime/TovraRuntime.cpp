/*
 * Starts, holds and tears down the process-wide runtime. runtimeInit copies the host's settings
 * into globals, and the first call of TovraRuntime::instance then builds the object, whose
 * constructor reads those globals, parses the command line, prepares the directories and creates
 * the components through the host. runtimeInit afterwards starts some of them and sets the started
 * flag; startServiceThreads is a separate step. Shutdown clears the flag before destroying the
 * components, while the object itself lives until static destruction.
 */
#include "core/runtime/TovraRuntime.h"

#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraDispatch.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRunTimeThread.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraRuntimeLog.h"
#include "core/runtime/TovraRuntimeSwitches.h"
#include "core/runtime/TovraTime.h"

#include <QDebug>
#include <QStringList>

#include <cstdlib>

namespace {

std::atomic<bool> s_started { false };
// Set from the beginning of construction to the end of the destructor, so it is non-null earlier
// and longer than s_started is true.
std::atomic<TovraCore::TovraRuntime *> s_runtime { nullptr };

const QLatin1String kMockServiceName("MockServer");
constexpr int kMockServicePort = 22222;
constexpr int kShredderWorkerValue = 6;

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; argv && i < argc; ++i) {
        if (argv[i])
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Null when the component's library is not part of this build, and without a host.
template <class T, class... Args>
void createComponent(
    TovraCore::TovraOwnedComponent<T> &slot, T *(TovraRuntimeHost::*create)(Args...), Args... args)
{
    if (TovraRuntimeHost *host = runtimeHost())
        slot.set((host->*create)(args...));
}

} // namespace

bool runtimeStarted()
{
    return s_started.load(std::memory_order_acquire);
}

void runtimeInit(int argc, char **argv, int hostProductType, const QString &hostOrganizationName,
    const QString &hostApplicationName, const QString &hostDefaultServerUrl,
    const QString &hostDefaultDirectoryUrl, bool hostIsGui, int hostClientVariant,
    const QString &hostDataRootOverride, int hostRuntimeMode)
{
    if (runtimeStarted())
        return;
    // These globals must be set before instance() below, because the constructor it runs reads
    // them.
    productType = hostProductType;
    organizationName = hostOrganizationName;
    applicationName = hostApplicationName;
    defaultServerUrl = hostDefaultServerUrl;
    defaultDirectoryUrl = hostDefaultDirectoryUrl;
    guiHost = hostIsGui;
    clientVariant = hostClientVariant;
    runtimeMode = hostRuntimeMode;
    dataRootOverride = hostDataRootOverride;

    TovraCore::TovraRuntime *runtime = TovraCore::TovraRuntime::instance(argc, argv);
    if (TovraSecureRoomApi *room = runtime->secureRoomApi())
        room->start();
    if (TovraTaskApi *task = runtime->taskApi())
        task->start();
    TovraSwitchboardApi *switchboard = runtime->switchboardApi();
    TovraMessageService *message = runtime->messageService();
    // The start needs the message service, so without it the switchboard is left unstarted and the
    // init still completes.
    if (switchboard && message)
        switchboard->start(message);
    // Pairs with the acquire load in runtimeStarted: a thread that sees true also sees the globals
    // and components written before.
    s_started.store(true, std::memory_order_release);
}

void runtimeShutdown()
{
    // Cleared first so that forwarders called while the components go away fail instead.
    if (!s_started.exchange(false, std::memory_order_acq_rel))
        return;
    // Only the caller that turned the flag from true to false gets here, so concurrent calls
    // cannot destroy the components twice.
    if (auto *runtime = TovraCore::TovraRuntime::existing())
        runtime->destroyComponents();
}

namespace TovraCore {

TovraRuntime *TovraRuntime::instance(int argc, char **argv)
{
    // Built on the first call only; arguments passed later are ignored.
    static TovraRuntime runtime(argc, argv);
    return &runtime;
}

TovraRuntime *TovraRuntime::existing()
{
    return s_runtime.load(std::memory_order_acquire);
}

// The queue is pre-sized for 5000 events from two explicit producers, the two tokens, and no
// implicit ones. The order of the steps below matters, since later ones rely on globals and
// folders set by earlier ones.
TovraRuntime::TovraRuntime(int argc, char **argv)
    : m_queue(kEventQueueCapacity, kEventQueueProducers, 0)
    , m_token0(m_queue)
    , m_token1(m_queue)
{
    // Published at once so that components created below can reach the ones created before them.
    s_runtime.store(this, std::memory_order_release);
    tovraDispatch(); // the dispatch object belongs to the GUI thread

    serverCredential = readServerCredential(guiHost);
    if (!guiHost)
        profilingEnabled = true;

    TovraRuntimeHost *host = runtimeHost();
    if (host)
        host->setProductType(productType);

    // Also builds the endpoint URLs, so they are ready before a component is created.
    setDefaultBaseUrls(defaultServerUrl, defaultDirectoryUrl);

    qCDebug(lcRuntime) << "RUNTIME: host boot time" << bootTime();

    const TovraRuntimeSwitches switches = parseRuntimeSwitches(argumentList(argc, argv), guiHost);
    for (const QString &line : switches.diagnostics)
        qCDebug(lcRuntime).noquote() << line;
    if (switches.helpRequested) {
        qCInfo(lcRuntime).noquote() << runtimeUsageText();
        // Leaves before the directories are set up, so asking for help creates no folders.
        std::exit(0);
    }
    setRuntimeSwitches(switches);
    if (switches.openGlFix)
        qputenv("QML_USE_GLYPHCACHE_WORKAROUND", "1");
    if (!switches.userId.isEmpty() && host)
        host->setUserOverride(switches.userId);
    databaseExclusive = switches.exclusive;

    // Comes before any component is created, since the directory getters return unset values until
    // then.
    runtimeSetupDirectories(dataRootOverride);

    databaseEncrypted = switches.encrypt;
    if (!switches.userId.isEmpty() && host)
        host->renameDatabaseForUser(switches.userId);

    // Mode 0 gets the mock service, the managers and the runtime thread; mode 2 gets the thread
    // without managers; other modes get the managers without the thread.
    if (runtimeMode == 0) {
        // The template arguments are spelled out because deduction would find const QString & from
        // the member function but QString from the value, and fail.
        createComponent<TovraMockApi, const QString &, int>(m_mock,
            &TovraRuntimeHost::createMockService, QString(kMockServiceName), kMockServicePort);
        if (host)
            host->resetSessionForTestMode();
    }

    createComponent(m_switchboard, &TovraRuntimeHost::createSwitchboardService);
    createComponent(m_task, &TovraRuntimeHost::createTaskService);
    createComponent(m_message, &TovraRuntimeHost::createMessageService);
    createComponent(m_shredder, &TovraRuntimeHost::createShredderService, kShredderWorkerValue);
    createComponent(m_friendFinder, &TovraRuntimeHost::createFriendFinderService);
    createComponent(m_fileTransfer, &TovraRuntimeHost::createFileTransferService);
    createComponent(m_dirSearch, &TovraRuntimeHost::createDirSearchService);
    createComponent(m_database, &TovraRuntimeHost::createDatabaseService);

    if (runtimeMode == 2) {
        startRunTimeThread(); // headless: no managers, so control messages reach no subscriber
    } else {
        // The managers subscribe to the message service; without it they would receive nothing.
        if (TovraMessageService *message = messageService()) {
            createComponent(m_secureRoom, &TovraRuntimeHost::createSecureRoomMgr);
            // Subscribing here, inside the constructor, puts it ahead of the switchboard start in
            // runtimeInit.
            if (TovraSubscriberApi *room = m_secureRoom.get())
                room->subscribe(message);
            createComponent(m_oneToOne, &TovraRuntimeHost::createOneToOneMgr);
            if (TovraSubscriberApi *oneToOne = m_oneToOne.get())
                oneToOne->subscribe(message);
            createComponent(m_keyVerification, &TovraRuntimeHost::createKeyVerificationMgr);
            if (TovraSubscriberApi *verification = m_keyVerification.get())
                verification->subscribe(message);
            createComponent(m_audioVideoControl, &TovraRuntimeHost::createAudioVideoControlMgr);
            if (TovraSubscriberApi *control = m_audioVideoControl.get())
                control->subscribe(message);
        }
        if (runtimeMode == 0)
            startRunTimeThread();
    }

    createComponent(m_environment, &TovraRuntimeHost::createEnvironmentMgr);
}

TovraRuntime::~TovraRuntime()
{
    // runtimeShutdown finds the object through existing(), so s_runtime is cleared only at the
    // end.
    if (runtimeStarted())
        runtimeShutdown();
    // The consumer must not outlive the queue, even when the runtime was never started.
    if (m_runTimeThread) {
        m_runTimeThread->requestStop();
        m_runTimeThread->wait();
        m_runTimeThread.reset();
    }
    s_runtime.store(nullptr, std::memory_order_release);
}

void TovraRuntime::startRunTimeThread()
{
    m_runTimeThread = std::make_unique<TovraRunTimeThread>(m_queue);
    m_runTimeThread->start(QThread::InheritPriority);
}

// A producer token must not be used by two threads at once, so threads that queue concurrently
// need different values of useToken1.
bool TovraRuntime::queueEvent(const TovraEvent &event, bool useToken1)
{
    // enqueue allocates when the pre-sized blocks are full; false only when memory is exhausted.
    return m_queue.enqueue(useToken1 ? m_token1 : m_token0, event);
}

void TovraRuntime::startServiceThreads()
{
    // The managers and the environment are not in this list; the mock is non-null only in mode 0.
    TovraRuntimeComponent *const services[]
        = { m_switchboard.get(), m_task.get(), m_message.get(), m_mock.get(), m_shredder.get(),
              m_friendFinder.get(), m_fileTransfer.get(), m_dirSearch.get(), m_database.get() };
    for (TovraRuntimeComponent *service : services) {
        if (service)
            service->startThreads();
    }
}

void TovraRuntime::destroyComponents()
{
    // Services first (each stops and waits for its workers), then the managers.
    m_switchboard.reset();
    m_task.reset();
    m_message.reset();
    m_shredder.reset();
    m_friendFinder.reset();
    m_fileTransfer.reset();
    m_dirSearch.reset();
    m_database.reset();
    m_mock.reset();
    m_secureRoom.reset();
    m_oneToOne.reset();
    m_keyVerification.reset();
    m_audioVideoControl.reset(); // its destroy hands it to deleteLater
    if (m_runTimeThread) {
        // Moving it out empties the member first, so the destructor finds nothing left to stop.
        // The consumer keeps running while the components above are destroyed and can still handle
        // events queued meanwhile.
        std::unique_ptr<TovraRunTimeThread> thread = std::move(m_runTimeThread);
        thread->requestStop();
        thread->quit();
        thread->wait();
    }
    m_environment.reset();
}

} // namespace TovraCore
