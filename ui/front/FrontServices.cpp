/*
 * Chooses which services the front end gets: once use() has been called its set wins, otherwise
 * each call asks the runtime afresh.
 */
#include "ui/front/FrontServices.h"

#include "core/runtime/TovraRuntimeAccess.h"

FrontServices FrontServiceSource::current() const
{
    // The flag decides, not the pointers, so a given set full of nulls still hides the runtime's.
    if (m_isGiven)
        return m_given;
    FrontServices runtime;
    runtime.switchboard = runtimeSwitchboardService();
    runtime.messages = runtimeMessageService();
    runtime.tasks = runtimeTaskService();
    runtime.files = runtimeFileTransferService();
    runtime.rooms = runtimeSecureRoomMgr();
    runtime.oneToOne = runtimeOneToOneMgr();
    runtime.calls = runtimeAudioVideoControlMgr();
    runtime.composer = runtimeMessageComposer();
    return runtime;
}

void FrontServiceSource::use(const FrontServices &services)
{
    m_given = services;
    m_isGiven = true;
}
