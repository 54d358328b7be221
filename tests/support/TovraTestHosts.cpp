/*
 * Swaps the test hosts in for the installed ones during the fixture's lifetime, and lets one
 * shared fixture serve the whole program.
 */
#include "TovraTestHosts.h"

TovraTestHosts::TovraTestHosts()
    : m_previous { TovraRuntimeHost::current(), TovraStoreHost::current(),
        TovraModelHost::current(), TovraApiHost::current() }
{
    installHosts({ &runtime, &store, &model, &api });
}

TovraTestHosts &TovraTestHosts::shared()
{
    static TovraTestHosts hosts;
    return hosts;
}

void TovraTestHosts::reset()
{
    // Assigned in place: the installed pointers refer to these members and must stay valid.
    runtime = TovraTestRuntimeHost();
    store = TovraTestStoreHost();
    model = TovraTestModelHost();
    api = TovraTestApiHost();
}

TovraTestHosts::~TovraTestHosts()
{
    installHosts(m_previous);
}

TovraHostAnswers testHostAnswers()
{
    TovraTestHosts &hosts = TovraTestHosts::shared();
    return { hosts.store, hosts.model, hosts.runtime };
}

void resetTestHostAnswers()
{
    TovraTestHosts::shared().reset();
}
