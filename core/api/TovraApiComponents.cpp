/*
 * Connects the runtime registry to the API layer by storing factories and small forwarding
 * functions, so the runtime can create and call these components through the registry's entries.
 */
#include "core/api/TovraApiComponents.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraTaskService.h"
#include "core/runtime/TovraRuntimeComponents.h"

void registerApiRuntimeComponents()
{
    // Taken by reference: filling a copy would leave the registry itself without these entries.
    TovraRuntimeRegistry &registry = runtimeRegistry();
    TovraTaskBinding &task = registry.task;
    task.factory = tovraComponentFactory<TovraTaskService>();
    task.postRequest = [](TovraTaskService *service, TovraRequestContext *context, bool deleteWhenDone,
                          int delayMs) { return service->postRequest(context, deleteWhenDone, delayMs); };
    task.postJob = [](TovraTaskService *service, TovraJobContext *job, bool deleteWhenDone) {
        return service->postJob(job, deleteWhenDone);
    };
    task.login = [](TovraTaskService *service) { return service->login(); };
    task.signalLogout = [](TovraTaskService *service) { return service->logout(); };
    task.resetNetwork = [](TovraTaskService *service) { return service->requestNetworkReset(); };
    // Flag A is the contact backup hold and flag B the conversation backup hold. Both functions
    // have the same signature, so swapping them would still compile.
    task.setFlagA = [](TovraTaskService *service, bool hold) {
        return service->setContactBackupHold(hold);
    };
    task.setFlagB = [](TovraTaskService *service, bool hold) {
        return service->setConvoBackupHold(hold);
    };
    registry.environment = tovraComponentFactory<EnvironmentMgr>();
    TovraCore::TovraSession::installHooks();
}
