#include "core/api/TovraAccountContexts.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionAccount.h"
#include "core/api/TovraStatusStrings.h"
#include "core/runtime/TovraEndpoints.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>

namespace {

constexpr int kApiValidationError = 9;

// Reached only under a hold: these contexts run on the task thread, and the session may be closing
// on the GUI thread meanwhile.
TovraCore::TovraDeviceMan *deviceMan(const TovraSessionHold &hold)
{
    return hold ? hold.session()->deviceMan() : nullptr;
}

// The text of a failure: the core status's when the reply was not read, else the API code's.
QString failureText(int status, int apiStatus)
{
    return status != TOVRA_STATUS_OK ? TovraStatusStrings::statusText(status)
                                     : TovraAPICodeStrings::codeText(apiStatus);
}

// A reply that is a bare decimal code. Anything else is no answer: it must not read as code 0.
int decimalReply(const QByteArray &reply)
{
    bool ok = false;
    const int code = QString::fromLatin1(reply).trimmed().toInt(&ok);
    return ok ? code : kApiValidationError;
}

// What a failed self-info reply must not take away.
struct Kept
{
    QList<TovraDeviceInfo> devices;
    QList<TovraIdentityEntry> emails;
    QList<TovraIdentityEntry> phones;
    bool loaded = false;
};

Kept keep(const TovraCore::TovraDeviceMan &man)
{
    Kept kept;
    for (const TovraDeviceInfo *device : man.devices())
        kept.devices.append(*device);
    kept.emails = man.identities(1);
    kept.phones = man.identities(2);
    kept.loaded = man.loaded();
    return kept;
}

void restore(TovraCore::TovraDeviceMan *man, const Kept &kept)
{
    man->reset();
    QList<TovraDeviceInfo *> devices;
    for (const TovraDeviceInfo &device : kept.devices)
        devices.append(new TovraDeviceInfo(device));
    man->setDevices(devices);
    for (const TovraIdentityEntry &entry : kept.emails)
        man->addIdentity(1, entry.value, entry.flag);
    for (const TovraIdentityEntry &entry : kept.phones)
        man->addIdentity(2, entry.value, entry.flag);
    man->setLoaded(kept.loaded);
}

void logFailure(const TovraRequestContext *context)
{
    qCDebug(lcApi).noquote() << context->typeName() + QStringLiteral(": Request failed. Error = ")
            + context->errorText;
}

} // namespace

// ---- Self info ----------------------------------------------------------------------------------

TovraAccountInfoGetContext::TovraAccountInfoGetContext()
    : TovraRequestContext(RequestAccountInfoGet, 0, RequestNone)
{ }

bool TovraAccountInfoGetContext::makeRequest()
{
    const TovraSessionHold hold;
    httpRequest = nullptr;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (!man)
        return false;
    // The last good list stays until a reply replaces it (processResponse).
    const QString text = man->selfQueryString();
    return makeSessionBody(endpointUrl(TovraEndpoint::GetSelfInfo), text, man->status());
}

bool TovraAccountInfoGetContext::processResponse()
{
    const TovraSessionHold hold;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (man) {
        // The reply replaces the lists whole; one that cannot be read leaves the last good ones,
        // so the device manager can keep showing (and suspending) what it had.
        const Kept kept = keep(*man);
        man->clear();
        apiStatus = man->processSelfQueryResult(replyBody);
        status = man->status();
        if (!succeeded())
            restore(man, kept);
    } else {
        status = TOVRA_STATUS_NO_SESSION;
    }
    if (succeeded()) {
        man->setLoaded(true);
    } else {
        errorText = failureText(status, apiStatus);
        logFailure(this);
    }
    const bool ok = succeeded(); // the receiver may delete the context once it is finished
    finish();
    return ok;
}

void TovraAccountInfoGetContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Device suspend -----------------------------------------------------------------------------

TovraDeviceSuspendContext::TovraDeviceSuspendContext(const TovraDeviceInfo *entry)
    : TovraRequestContext(RequestDeviceSuspend, 0, RequestNone)
    , hasDevice(entry != nullptr)
{
    if (entry)
        device = *entry;
}

bool TovraDeviceSuspendContext::makeRequest()
{
    const TovraSessionHold hold;
    httpRequest = nullptr;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (!man)
        return false;
    const QString text = man->suspendDeviceString(hasDevice ? &device : nullptr);
    return makeSessionBody(endpointUrl(TovraEndpoint::DoSuspend), text, man->status());
}

bool TovraDeviceSuspendContext::processResponse()
{
    const TovraSessionHold hold;
    int coreStatus = 0;
    apiStatus = tovraSuspendDeviceResult(replyBody, &coreStatus);
    status = coreStatus;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (man)
        man->setRegistrationContext(&coreStatus);
    if (succeeded()) {
        // The list is stale until the next self-info fetch; the entry itself stays as it was.
        if (man)
            man->setLoaded(false);
    } else {
        errorText = failureText(status, apiStatus);
        logFailure(this);
    }
    const bool ok = succeeded(); // the receiver may delete the context once it is finished
    finish();
    return ok;
}

void TovraDeviceSuspendContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Terminate account --------------------------------------------------------------------------

TovraTerminateAccountContext::TovraTerminateAccountContext(
    const QString &password, const QByteArray &keyBlob)
    : TovraRequestContext(RequestTerminateAccount, 0, RequestNone)
    , password(password)
    , keyBlob(keyBlob)
{ }

bool TovraTerminateAccountContext::makeRequest()
{
    const TovraSessionHold hold;
    httpRequest = nullptr;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (!man)
        return false;
    QString passwordText = password.text();
    const QString text = man->suspendAccountString(passwordText, keyBlob);
    TovraSecretText::wipe(passwordText);
    return makeSessionBody(endpointUrl(TovraEndpoint::DoKill), text, man->status());
}

bool TovraTerminateAccountContext::processResponse()
{
    const TovraSessionHold hold;
    apiStatus = decimalReply(replyBody);
    if (succeeded()) {
        if (TovraCore::TovraDeviceMan *man = deviceMan(hold))
            man->setLoaded(false);
    } else {
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        logFailure(this);
    }
    const bool ok = succeeded(); // the receiver may delete the context once it is finished
    finish();
    return ok;
}

void TovraTerminateAccountContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Two-factor authentication ------------------------------------------------------------------

TovraConfirmTwoFactor::TovraConfirmTwoFactor(const QString &authCode, bool disable)
    : TovraRequestContext(RequestConfirm2fa, 0, RequestNone)
    , authCode(authCode)
    , disable(disable)
{ }

bool TovraConfirmTwoFactor::makeRequest()
{
    httpRequest = nullptr;
    if (!TovraCore::TovraSession::activeSession())
        return false;
    // The library gives no status for this text: an empty one is its failure.
    const QString text = tovraConfirmTwoFactorRequestString(disable, authCode);
    return makeSessionBody(endpointUrl(TovraEndpoint::ConfirmTwoFactor), text,
        text.isEmpty() ? TOVRA_STATUS_UNKNOWN : TOVRA_STATUS_OK);
}

bool TovraConfirmTwoFactor::processResponse()
{
    apiStatus = decimalReply(replyBody);
    if (!succeeded()) {
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        logFailure(this);
    }
    const bool ok = succeeded(); // the receiver may delete the context once it is finished
    finish();
    return ok;
}

void TovraConfirmTwoFactor::emitCompleted()
{
    emit signalRequestCompleted(this);
}

// ---- Linked identities --------------------------------------------------------------------------

TovraLinkExternalIDContext::TovraLinkExternalIDContext(
    int identityType, const QString &value, bool remove)
    : TovraRequestContext(RequestLinkExternalId, 0, RequestNone)
    , identityType(identityType)
    , value(value)
    , remove(remove)
{ }

bool TovraLinkExternalIDContext::checkPreconditions()
{
    const TovraSessionHold hold;
    if (!remove)
        return true;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (man && man->findExternalId(identityType, value, false))
        return true;
    errorText = tr("Link already removed.");
    return false;
}

bool TovraLinkExternalIDContext::makeRequest()
{
    const TovraSessionHold hold;
    httpRequest = nullptr;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (!man)
        return false;
    QString text;
    if (remove) {
        const TovraExternalId *entry = man->findExternalId(identityType, value, false);
        if (!entry)
            return false;
        text = man->idDisconnectString(*entry);
    } else {
        text = man->idConnectString(value, identityType);
    }
    return makeSessionBody(endpointUrl(TovraEndpoint::LinkExternalID), text, man->status());
}

bool TovraLinkExternalIDContext::processResponse()
{
    const TovraSessionHold hold;
    apiStatus = tovraIDConnectResult(replyBody);
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (apiStatus != 0) {
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        logFailure(this);
    } else if (man) {
        man->findExternalId(identityType, value, true);
        if (!remove) {
            const int type = identityType == 1 ? 1 : 2;
            man->addExternalId(type, { value, type, false });
        }
    }
    const bool ok = succeeded(); // the receiver may delete the context once it is finished
    finish();
    return ok;
}

void TovraLinkExternalIDContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}

TovraVerifyExternalIDContext::TovraVerifyExternalIDContext(
    int identityType, const QString &value, const QString &code)
    : TovraRequestContext(RequestVerifyExternalId, 0, RequestNone)
    , identityType(identityType)
    , value(value)
    , code(code)
{ }

bool TovraVerifyExternalIDContext::checkPreconditions()
{
    return true;
}

bool TovraVerifyExternalIDContext::makeRequest()
{
    const TovraSessionHold hold;
    httpRequest = nullptr;
    TovraCore::TovraDeviceMan *man = deviceMan(hold);
    if (!man)
        return false;
    const QString text = man->idVerifyString(value, code);
    return makeSessionBody(
        endpointUrl(TovraEndpoint::VerifyUserRegistrationCode), text, man->status());
}

bool TovraVerifyExternalIDContext::processResponse()
{
    const TovraSessionHold hold;
    apiStatus = tovraIDConnectResult(replyBody);
    if (apiStatus != 0) {
        errorText = TovraAPICodeStrings::codeText(apiStatus);
        logFailure(this);
    } else if (TovraCore::TovraDeviceMan *man = deviceMan(hold)) {
        if (TovraExternalId *entry = man->findExternalId(identityType, value, false))
            entry->flag = true;
    }
    const bool ok = succeeded(); // the receiver may delete the context once it is finished
    finish();
    return ok;
}

void TovraVerifyExternalIDContext::emitCompleted()
{
    emit signalRequestCompleted(this);
}
