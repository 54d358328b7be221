/*
 * Sends the change of an account password to the server and reads the verdict. makeRequest builds
 * the request text from both passwords and the two key blobs and hands it over as a session body;
 * processResponse turns the reply code into apiStatus and errorText and calls finish(), and
 * emitCompleted passes this context to whoever is connected. Without an active session nothing is
 * built.
 */
#include "core/api/TovraChangePasswordContext.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionPassword.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/store/TovraDBAdapter.h"

namespace {
constexpr int kApiWrongPassword = 13;
}

TovraChangePasswordContext::TovraChangePasswordContext(const QString &oldPassword,
    const QString &newPassword, const QByteArray &keyBlobA, const QByteArray &keyBlobB,
    int requestId)
    : TovraRequestContext(RequestChangePassword, requestId, RequestNone)
    , oldPassword(oldPassword)
    , newPassword(newPassword)
    , keyBlobA(keyBlobA)
    , keyBlobB(keyBlobB)
{ }

TovraChangePasswordContext::~TovraChangePasswordContext() = default;

bool TovraChangePasswordContext::makeRequest()
{
    httpRequest = nullptr;
    if (!TovraCore::TovraSession::activeSession())
        return false;
    QString oldText = oldPassword.text();
    QString newText = newPassword.text();
    const QString text = passwordChangeRequestString(oldText, newText, keyBlobA, keyBlobB);
    // Both plain copies are wiped before the empty check, so the failing return does not leave
    // them behind either.
    TovraSecretText::wipe(oldText);
    TovraSecretText::wipe(newText);
    if (text.isEmpty()) {
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Can't build the request.");
        return false;
    }
    return makeSessionBody(endpointUrl(TovraEndpoint::DoChangePw), text, 1);
}

bool TovraChangePasswordContext::processResponse()
{
    int coreStatus = 0;
    const int code = tovraIntReplyCode(replyBody, &coreStatus);
    if (code != 0) {
        // An unreadable reply is a failure too, never a changed password.
        apiStatus = code < 0 ? 9 : code;
        // Code 13 keeps apiStatus 13 but gets its own text; a negative code such as -1 is reported
        // as 9, with the text for 9.
        errorText = code == kApiWrongPassword ? tr("Invalid password")
                                              : TovraAPICodeStrings::codeText(apiStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Failed, Error = ") + errorText;
        finish();
        return false;
    }
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request succeeded.");
    finish();
    return true;
}

void TovraChangePasswordContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
