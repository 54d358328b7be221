/*
 * Builds the concrete components behind the runtime's service and manager interfaces, and passes a
 * few start-up settings down to the product, identity and database layers. Each create method
 * returns a newly allocated component and keeps no pointer to it, so ownership goes to the caller.
 * The services receive the host's shared m_threadStart, while the managers are built without it.
 * Creation does not connect the parts: the message service, for instance, reaches the one-to-one
 * and key verification managers only through a later subscribe() call.
 */
#include "app/wiring/TovraProgramRuntimeHost.h"

#include "app/wiring/TovraAudioVideoControlComponent.h"
#include "app/wiring/TovraDatabaseComponent.h"
#include "app/wiring/TovraDirSearchComponent.h"
#include "app/wiring/TovraEnvironmentComponent.h"
#include "app/wiring/TovraFileTransferComponent.h"
#include "app/wiring/TovraFriendFinderComponent.h"
#include "app/wiring/TovraKeyVerificationComponent.h"
#include "app/wiring/TovraMessageComponent.h"
#include "app/wiring/TovraMockComponent.h"
#include "app/wiring/TovraOneToOneComponent.h"
#include "app/wiring/TovraRememberedPassword.h"
#include "app/wiring/TovraSecureRoomComponent.h"
#include "app/wiring/TovraShredderComponent.h"
#include "app/wiring/TovraSwitchboardComponent.h"
#include "app/wiring/TovraTaskComponent.h"
#include "app/wiring/TovraWiringLog.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraSchema.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>

TovraSwitchboardApi *TovraProgramRuntimeHost::createSwitchboardService()
{
    return new TovraSwitchboardComponent(m_threadStart);
}

TovraMessageApi *TovraProgramRuntimeHost::createMessageService()
{
    // The thread start is only stored with the service here; startThreads() on the component is a
    // separate, later call.
    return new TovraMessageComponent(m_threadStart);
}

TovraTaskApi *TovraProgramRuntimeHost::createTaskService()
{
    return new TovraTaskComponent(m_threadStart);
}

TovraMockApi *TovraProgramRuntimeHost::createMockService(const QString &name, int port)
{
    // The range is checked before the cast to quint16, which would wrap silently: 65536 would
    // become port 0 and 70000 would become 4464. Callers must therefore be ready for a null
    // result.
    if (port <= 0 || port > 65535) {
        qCWarning(lcWiring) << "HOSTS: no mock switchboard on port" << port;
        return nullptr;
    }
    return new TovraMockComponent(name, quint16(port), m_threadStart);
}

TovraShredderApi *TovraProgramRuntimeHost::createShredderService(int workerValue)
{
    return new TovraShredderComponent(workerValue, m_threadStart);
}

TovraFriendFinderApi *TovraProgramRuntimeHost::createFriendFinderService()
{
    return new TovraFriendFinderComponent(m_threadStart);
}

TovraFileTransferApi *TovraProgramRuntimeHost::createFileTransferService()
{
    return new TovraFileTransferComponent(m_threadStart);
}

TovraDirSearchApi *TovraProgramRuntimeHost::createDirSearchService()
{
    return new TovraDirSearchComponent(m_threadStart);
}

TovraDatabaseApi *TovraProgramRuntimeHost::createDatabaseService()
{
    return new TovraDatabaseComponent(m_threadStart);
}

TovraSecureRoomApi *TovraProgramRuntimeHost::createSecureRoomMgr()
{
    return new TovraSecureRoomComponent;
}

TovraOneToOneApi *TovraProgramRuntimeHost::createOneToOneMgr()
{
    // The manager hears no messages until subscribe() is given a message service; a null service
    // is ignored and leaves it unregistered.
    return new TovraOneToOneComponent;
}

TovraKeyVerificationApi *TovraProgramRuntimeHost::createKeyVerificationMgr()
{
    // Registered in the same way as the one-to-one manager, by its own subscribe() call.
    return new TovraKeyVerificationComponent;
}

TovraAudioVideoControlApi *TovraProgramRuntimeHost::createAudioVideoControlMgr()
{
    return new TovraAudioVideoControlComponent;
}

TovraEnvironmentApi *TovraProgramRuntimeHost::createEnvironmentMgr()
{
    return new TovraEnvironmentComponent;
}

void TovraProgramRuntimeHost::setProductType(int productType)
{
    tovraProductSetProductType(productType);
}

void TovraProgramRuntimeHost::setUserOverride(const QString &userId)
{
    TovraMachineIdentity::setUserOverride(userId);
}

void TovraProgramRuntimeHost::renameDatabaseForUser(const QString &userId)
{
    // The id is joined to the schema's file name with a dot, so user 42 gets that name followed by
    // ".42". An empty id would still leave the trailing dot.
    TovraDBAdapter::setDatabaseName(TovraSchema::databaseFileName + QLatin1Char('.') + userId);
}

void TovraProgramRuntimeHost::resetSessionForTestMode()
{
    // Test mode would start from a session without a user; the session has no such constructor
    // yet, so the runtime keeps whatever session there is (see the wiring inventory).
    qCDebug(lcWiring) << "HOSTS: no session without a user for the test mode.";
}

void TovraProgramRuntimeHost::releaseDownloadMessages(int, QObject *)
{
    // Download contexts and jobs release their messages themselves when they finish.
}

TovraSettingsSources *TovraProgramRuntimeHost::settingsSources()
{
    return tovraControllerSettingsSources();
}
