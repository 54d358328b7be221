#pragma once

#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraRuntimeHost.h"

// The environment manager as the runtime owns it.
class TovraEnvironmentComponent : public TovraEnvironmentApi
{
public:
    EnvironmentMgr *environmentMgr() override { return &m_environment; }

private:
    EnvironmentMgr m_environment;
};
