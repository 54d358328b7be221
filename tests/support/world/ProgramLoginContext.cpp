/*
 * Signs a program session in as an ordinary request: the session itself writes the login text and
 * reads the reply, while the context carries both and keeps the api code.
 */
#include "ProgramLoginContext.h"

#include "core/api/TovraSession.h"
#include "core/runtime/TovraEndpoints.h"

namespace tovratest {

ProgramLoginContext::ProgramLoginContext(TovraCore::TovraSession *session)
    : TovraRequestContext(RequestUserLogin, 0, RequestNone)
    , m_session(session)
{ }

bool ProgramLoginContext::makeRequest()
{
    const QString text = m_session->loginRequestString(m_session->userName(), false, 0, {}, {}, {});
    return makeSessionBody(endpointUrl(TovraEndpoint::DoLogin), text, m_session->status());
}

bool ProgramLoginContext::processResponse()
{
    // The code is stored before finish(), so that it is there once the end is announced.
    apiStatus = m_session->processLoginResponse(replyBody)->apiCode;
    finish();
    return succeeded();
}

} // namespace tovratest
