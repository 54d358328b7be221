#include "core/runtime/TovraRuntime.h"

#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraDispatch.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRunTimeThread.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraRuntimeSwitches.h"
#include "core/runtime/TovraTime.h"

#include <QDebug>
#include <QStringList>

#include <cstdlib>

namespace {

std::atomic<bool> s_started { false };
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

template <class T, class... Args, class... Given>
void createComponent(TovraCore::TovraOwnedComponent<T> &slot,
                     const TovraComponentFactory<T, Args...> &factory, Given &&...args)
{
    if (!factory.isSet())
        return; // the component's library is not part of this build
    slot.set(factory.create(std::forward<Given>(args)...), factory.destroy);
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
    const TovraRuntimeRegistry &registry = runtimeRegistry();
    if (auto *room = runtime->secureRoomMgr()) {
        if (registry.secureRoom.start)
            registry.secureRoom.start(room);
    }
    if (auto *task = runtime->taskService()) {
        if (registry.task.start)
            registry.task.start(task);
    }
    auto *switchboard = runtime->switchboardService();
    auto *message = runtime->messageService();
    if (switchboard && message && registry.switchboard.start)
        registry.switchboard.start(switchboard, message);
    s_started.store(true, std::memory_order_release);
}

void runtimeShutdown()
{
    // Cleared first so that forwarders called while the components go away fail instead.
    if (!s_started.exchange(false, std::memory_order_acq_rel))
        return;
    if (auto *runtime = TovraCore::TovraRuntime::existing())
        runtime->destroyComponents();
}

namespace TovraCore {

TovraRuntime *TovraRuntime::instance(int argc, char **argv)
{
    static TovraRuntime runtime(argc, argv);
    return &runtime;
}

TovraRuntime *TovraRuntime::existing()
{
    return s_runtime.load(std::memory_order_acquire);
}

TovraRuntime::TovraRuntime(int argc, char **argv)
    : m_queue(kEventQueueCapacity, kEventQueueProducers, 0), m_token0(m_queue), m_token1(m_queue)
{
    // Published at once so that components created below can reach the ones created before them.
    s_runtime.store(this, std::memory_order_release);
    tovraDispatch(); // the dispatch object belongs to the GUI thread

    serverCredential = readServerCredential(guiHost);
    if (!guiHost)
        profilingEnabled = true;

    const TovraRuntimeRegistry &registry = runtimeRegistry();
    if (registry.hooks.setProductType)
        registry.hooks.setProductType(productType);

    setDefaultBaseUrls(defaultServerUrl, defaultDirectoryUrl);

    qDebug() << "RUNTIME: host boot time" << bootTime();

    const TovraRuntimeSwitches switches = parseRuntimeSwitches(argumentList(argc, argv), guiHost);
    for (const QString &line : switches.diagnostics)
        qDebug().noquote() << line;
    if (switches.helpRequested) {
        qInfo().noquote() << runtimeUsageText();
        std::exit(0);
    }
    setRuntimeSwitches(switches);
    if (switches.openGlFix)
        qputenv("QML_USE_GLYPHCACHE_WORKAROUND", "1");
    if (!switches.userId.isEmpty() && registry.hooks.setUserOverride)
        registry.hooks.setUserOverride(switches.userId);
    databaseExclusive = switches.exclusive;

    runtimeSetupDirectories(dataRootOverride);

    databaseEncrypted = switches.encrypt;
    if (!switches.userId.isEmpty() && registry.hooks.renameDatabaseForUser)
        registry.hooks.renameDatabaseForUser(switches.userId);

    if (runtimeMode == 0) {
        createComponent(m_mock, registry.mock, QString(kMockServiceName), kMockServicePort);
        if (registry.hooks.resetSessionForTestMode)
            registry.hooks.resetSessionForTestMode();
    }

    createComponent(m_switchboard, registry.switchboard.factory);
    createComponent(m_task, registry.task.factory);
    createComponent(m_message, registry.message.factory);
    createComponent(m_shredder, registry.shredder.factory, kShredderWorkerValue);
    createComponent(m_friendFinder, registry.friendFinder.factory);
    createComponent(m_fileTransfer, registry.fileTransfer.factory);
    createComponent(m_dirSearch, registry.dirSearch);
    createComponent(m_database, registry.database.factory);

    if (runtimeMode == 2) {
        startRunTimeThread(); // headless: no managers, so control messages reach no subscriber
    } else {
        // The managers subscribe to the message service; without it they would receive nothing.
        if (TovraMessageService *message = m_message.get()) {
            createComponent(m_secureRoom, registry.secureRoom.factory);
            if (m_secureRoom.get() && registry.secureRoom.subscribe)
                registry.secureRoom.subscribe(m_secureRoom.get(), message);
            createComponent(m_oneToOne, registry.oneToOne.factory);
            if (m_oneToOne.get() && registry.oneToOne.subscribe)
                registry.oneToOne.subscribe(m_oneToOne.get(), message);
            createComponent(m_keyVerification, registry.keyVerification.factory);
            if (m_keyVerification.get() && registry.keyVerification.subscribe)
                registry.keyVerification.subscribe(m_keyVerification.get(), message);
            createComponent(m_audioVideoControl, registry.audioVideoControl.factory);
            if (m_audioVideoControl.get() && registry.audioVideoControl.subscribe)
                registry.audioVideoControl.subscribe(m_audioVideoControl.get(), message);
        }
        if (runtimeMode == 0)
            startRunTimeThread();
    }

    createComponent(m_environment, registry.environment);
}

TovraRuntime::~TovraRuntime()
{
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

bool TovraRuntime::queueEvent(const TovraEvent &event, bool useToken1)
{
    // enqueue allocates when the pre-sized blocks are full; false only when memory is exhausted.
    return m_queue.enqueue(useToken1 ? m_token1 : m_token0, event);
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
        std::unique_ptr<TovraRunTimeThread> thread = std::move(m_runTimeThread);
        thread->requestStop();
        thread->quit();
        thread->wait();
    }
    m_environment.reset();
}

} // namespace TovraCore
