/*
 * Runs five network membership requests on one pattern. makeRequest clears httpRequest, gives up
 * without an active session, and otherwise builds a request text whose core status travels on into
 * makeSessionBody. processResponse parses replyBody, fills in status and, on failure, errorText,
 * and only then calls finish(), because a receiver may delete the context from there on. The
 * network-info reply also updates the session's account; the join, refuse and invite replies carry
 * only a status and share digestIntReply.
 */
#include "core/api/TovraNetworkContexts.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraStatusStrings.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>

namespace {

// Only tests that a session exists at this moment. It takes no TovraSessionHold, unlike the code
// further down that changes the session's account.
bool hasSession()
{
    return TovraCore::TovraSession::activeSession() != nullptr;
}

// The reply of join, refuse and invite: only the core status tells.
bool digestIntReply(TovraRequestContext *context)
{
    int coreStatus = 0;
    tovraProcessIntResponse(context->replyBody, &coreStatus);
    // Stored on success and failure alike, whereas errorText is written only on failure.
    context->status = coreStatus;
    if (coreStatus == TOVRA_STATUS_OK)
        return true;
    context->errorText = TovraStatusStrings::statusText(coreStatus);
    qCDebug(lcApi).noquote() << context->typeName() + QStringLiteral(": Request failed. Error = ")
            + context->errorText;
    return false;
}

// Writes the network's description to the account; saves once when something changed.
void storeNetwork(TovraCore::TovraAccount *account, const TovraNetworkInfo &info)
{
    bool changed = false;
    if (account->networkName != info.name) {
        account->networkName = info.name;
        changed = true;
    }
    // Only the first administrator is kept. An empty list gives an empty string, which clears an
    // address stored earlier.
    const QString admin = info.admins.isEmpty() ? QString() : info.admins.first();
    if (account->networkAdminEmail != admin) {
        account->networkAdminEmail = admin;
        changed = true;
    }
    // Outside a network ("0") the picture is not kept; the picture always counts as a change.
    if (account->networkId != QLatin1String("0")) {
        if (info.image.isNull())
            account->networkImage.reset();
        else
            account->networkImage = std::make_unique<QImage>(info.image);
        changed = true;
    }
    if (account->networkVersion != info.version) {
        account->networkVersion = info.version;
        changed = true;
    }
    // Changes are collected first so that one reply costs at most one save. With networkId "0" and
    // an unchanged name, administrator and version nothing is saved; with any other id the picture
    // alone forces a save.
    if (changed) {
        account->dirty = true;
        account->save();
    }
}

// A reply that names no network: the account is in none (it left its company network), so the
// description of the one it left goes; the version stays for the next comparison.
void forgetNetwork(TovraCore::TovraAccount *account)
{
    // Nothing is left to forget: returning here avoids another save for each further reply that
    // names no network.
    if (account->networkName.isEmpty() && account->networkAdminEmail.isEmpty()
        && !account->networkImage)
        return;
    account->networkName.clear();
    account->networkAdminEmail.clear();
    account->networkImage.reset();
    account->dirty = true;
    account->save();
}

} // namespace

// ---- Network info -------------------------------------------------------------------------------

TovraNetworkInfoGetContext::TovraNetworkInfoGetContext()
    : TovraRequestContext(RequestNetworkInfoGet, 0, RequestNone)
{ }

bool TovraNetworkInfoGetContext::makeRequest()
{
    // Cleared first so that the early return below leaves no pointer from an earlier attempt.
    httpRequest = nullptr;
    if (!hasSession())
        return false;
    int coreStatus = 0;
    const QString text = tovraNetworkInfoRequestString(&coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::GetNetworkInfo), text, coreStatus);
}

bool TovraNetworkInfoGetContext::processResponse()
{
    int coreStatus = 0;
    int code = 0;
    // A null info with both codes good is a valid answer: the reply named no network, which leads
    // to forgetNetwork below.
    info = tovraNetworkInfoResult(replyBody, &code, &coreStatus);
    status = coreStatus;
    apiStatus = code;
    // Either value can fail the request. With a good status and an API code of 3, errorText comes
    // from the code's text; with a bad status the status text wins, whatever the code is.
    if (apiStatus != 0 || status != TOVRA_STATUS_OK) {
        // A reply that was not read carries no API code worth showing.
        errorText = status != TOVRA_STATUS_OK ? TovraStatusStrings::statusText(status)
                                              : TovraAPICodeStrings::codeText(apiStatus);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. Error = ")
                + errorText;
        finish();
        return false;
    }
    // Held while stored: the task thread's, and the session may be closing on the GUI thread.
    const TovraSessionHold hold;
    // Without a session or an account the description stays in info only, and the request still
    // succeeds.
    if (hold && hold.session()->account()) {
        if (info)
            storeNetwork(hold.session()->account(), *info);
        else
            forgetNetwork(hold.session()->account());
    }
    finish();
    return true;
}

void TovraNetworkInfoGetContext::emitCompleted()
{
    // Carries the concrete type, which deliverCompletion relies on when it connects to
    // Context::signalRequestCompleted.
    emit signalRequestCompleted(this);
}

// ---- Network invites ----------------------------------------------------------------------------

TovraNetworkInvitesGetContext::TovraNetworkInvitesGetContext()
    : TovraRequestContext(RequestNetworkInvitesGet, 0, RequestNone)
{ }

bool TovraNetworkInvitesGetContext::makeRequest()
{
    httpRequest = nullptr;
    if (!hasSession())
        return false;
    int coreStatus = 0;
    const QString text = tovraNetworkInvitesRequestString(&coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::GetNetworkInvites), text, coreStatus);
}

bool TovraNetworkInvitesGetContext::processResponse()
{
    int coreStatus = 0;
    int code = 0;
    // Success rests on the core status alone, so an empty list with a good status is still a
    // success.
    invites = tovraNetworkInvitesResult(replyBody, &code, &coreStatus);
    status = coreStatus;
    if (status != TOVRA_STATUS_OK) {
        errorText = TovraStatusStrings::statusText(status);
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. Error = ")
                + errorText;
    }
    const bool ok
        = status == TOVRA_STATUS_OK; // the receiver may delete the context once it is finished
    finish();
    return ok;
}

void TovraNetworkInvitesGetContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Join, refuse, invite -----------------------------------------------------------------------

TovraNetworkJoinContext::TovraNetworkJoinContext(const QString &networkId, const QStringList &ids)
    : TovraRequestContext(RequestNetworkJoin, 0, RequestNone)
    , networkId(networkId)
    , ids(ids)
{ }

bool TovraNetworkJoinContext::makeRequest()
{
    httpRequest = nullptr;
    if (!hasSession())
        return false;
    int coreStatus = 0;
    const QString text = tovraJoinNetworkRequestString(networkId, ids, &coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::JoinNetwork), text, coreStatus);
}

bool TovraNetworkJoinContext::processResponse()
{
    // The result is kept in a local: finish() may lead to the deletion of the context, so no
    // member is read afterwards.
    const bool ok = digestIntReply(this);
    finish();
    return ok;
}

void TovraNetworkJoinContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

TovraNetworkRefuseContext::TovraNetworkRefuseContext(const QStringList &networkIds)
    : TovraRequestContext(RequestNetworkRefuse, 0, RequestNone)
    , networkIds(networkIds)
{ }

bool TovraNetworkRefuseContext::makeRequest()
{
    httpRequest = nullptr;
    if (!hasSession())
        return false;
    int coreStatus = 0;
    // Several invitations can be refused with one request, as the whole list goes into one text.
    const QString text = tovraRefuseNetworkRequestString(networkIds, &coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::RefuseNetwork), text, coreStatus);
}

bool TovraNetworkRefuseContext::processResponse()
{
    const bool ok = digestIntReply(this);
    finish();
    return ok;
}

void TovraNetworkRefuseContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

TovraInviteUsersContext::TovraInviteUsersContext(
    const QStringList &phoneNumbers, const QStringList &emailAddresses)
    : TovraRequestContext(RequestInviteUsers, 0, RequestNone)
    , phoneNumbers(phoneNumbers)
    , emailAddresses(emailAddresses)
{ }

bool TovraInviteUsersContext::makeRequest()
{
    httpRequest = nullptr;
    if (!hasSession())
        return false;
    int coreStatus = 0;
    // Phone numbers and e-mail addresses travel in one request, so a single status answers for
    // both lists and no outcome per person is kept.
    const QString text = tovraInviteUsersRequestString(phoneNumbers, emailAddresses, &coreStatus);
    return makeSessionBody(endpointUrl(TovraEndpoint::InviteUsers), text, coreStatus);
}

bool TovraInviteUsersContext::processResponse()
{
    const bool ok = digestIntReply(this);
    finish();
    return ok;
}

void TovraInviteUsersContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
