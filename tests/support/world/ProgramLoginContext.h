#pragma once

#include "core/api/TovraRequestContext.h"

namespace TovraCore {
class TovraSession;
}

namespace tovratest {

// The sign-in of a program session over the wire, as the sign-in layer posts it. The poster hears
// of its end through the base's requestFinished.
class ProgramLoginContext : public TovraRequestContext
{
public:
    explicit ProgramLoginContext(TovraCore::TovraSession *session);

    bool makeRequest() override;
    bool processResponse() override;

private:
    TovraCore::TovraSession *m_session;
};

} // namespace tovratest
