// The account and device work of the single sign-on road, after the provider authenticated the
// user: a new account with its recovery key, a further device unlocked by the recovery key or by
// another device, a password account moved over, and the sign-in with the provider's tokens.

#include "core/api/TovraApiLog.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/runtime/TovraSettings.h"
#include "core/store/TovraMachineIdentity.h"
#include "crypto/DeviceLinkCrypto.h"
#include "crypto/TovraCryptoHolders.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraAccountDevicePayloads.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/TovraRegistrationContext.h"

#include <QCoreApplication>
#include <QDebug>

// Writes a space after each group of four characters: "ABCDEFGHIJ" becomes "ABCD EFGH IJ " with a
// space at the end too. An empty key gives an empty text.
QString tovraOIDCWorkFlow::displayKeyText(const QString &base32Key)
{
    QString text;
    // One space for each full group and one for a partial last group: 10 characters reserve 10 + 2
    // + 1 = 13, the exact length of the result.
    text.reserve(base32Key.size() + base32Key.size() / 4 + 1);
    for (int i = 0; i < base32Key.size(); i += 4)
        text += base32Key.mid(i, 4) + QLatin1Char(' ');
    return text;
}

// Deleting a null pointer does nothing, so this may run whether or not a request is parked. The
// pointers are reset because the destructor calls this again.
void tovraOIDCWorkFlow::forgetPendingRequests()
{
    delete pendingCreateAccount;
    pendingCreateAccount = nullptr;
    delete pendingResetAccount;
    pendingResetAccount = nullptr;
}

void tovraOIDCWorkFlow::replaceRegistration(TovraRegistrationContext *next)
{
    // deleteLater() leaves the old object alive until the event loop runs again, so a caller
    // further up the stack may still be using it. A null next just drops the old one.
    if (registration)
        registration->deleteLater();
    registration = next;
}

QString tovraOIDCWorkFlow::deviceLinkText() const
{
    return deviceLink ? QString::fromLatin1(deviceLink->exportTransferData()) : QString();
}

// Prepares the creation or the reset of an account but sends nothing. The finished request is
// parked in a pending member while the user is shown the recovery key, and continueRegisterNewUser
// posts it.
void tovraOIDCWorkFlow::registerNewUser(qulonglong transId, const QString &name, bool reset)
{
    qCDebug(lcApi, "OIDC STATUS CHANGED: Entering register new user");
    transactionId = transId;
    userName = name;
    // A run given up before its request was posted may have left one parked;
    // continueRegisterNewUser would otherwise pick up that old one.
    forgetPendingRequests();
    replaceRegistration(nullptr);

    // This registration is not put into the registration member: it travels with the parked
    // request. Until it is handed over below, each early return has to delete it.
    auto *context = new TovraRegistrationContext(name, QString::number(transId));
    if (!context->createDeviceInfo(TovraMachineIdentity::userSid(), readDeviceSettingsFile())) {
        qCDebug(lcApi, "Failed to create device info!");
        delete context;
        emit error(
            QStringLiteral("OIDC ERROR: Register new user failed. Error = Device creation failed"));
        return;
    }
    // Without keys there is no recovery key to show and nothing to send.
    if (!context->generateKeys(true)) {
        qCDebug(lcApi, "Failed to generate the context!");
        delete context;
        emit error(
            QStringLiteral("OIDC ERROR: Register new user failed. Error = Key generation failed"));
        return;
    }
    auto *device = new TovraRegistrationDevice(*context);
    auto *user = new TovraRegistrationUser(*context);
    const QString base32Key = QString::fromLatin1(context->recoveryKeyBytes());
    if (reset) {
        pendingResetAccount = new TovraResetAccountContext;
        pendingResetAccount->user = user;
        pendingResetAccount->device = device;
        pendingResetAccount->registration = context;
    } else {
        pendingCreateAccount = new TovraCreateAccountContext;
        pendingCreateAccount->user = user;
        pendingCreateAccount->device = device;
        pendingCreateAccount->registration = context;
    }
    // Emitted last, so a receiver that calls continueRegisterNewUser straight away already finds
    // the parked request.
    emit saveRecoveryKey(base32Key, displayKeyText(base32Key), false);
}

// Posts the request parked by registerNewUser. Returns false when none is parked or when the post
// is refused; a second call finds nothing, since the pointer is cleared before posting.
bool tovraOIDCWorkFlow::continueRegisterNewUser()
{
    TovraRequestContext *context = nullptr;
    if (pendingCreateAccount) {
        // The completion is connected before the post, so an answer cannot arrive unheard.
        deliverCompletion(
            pendingCreateAccount, this,
            [this](TovraCreateAccountContext *done) {
                onAccountRequestCompleted(done);
                done->deleteLater();
            },
            Qt::AutoConnection);
        context = pendingCreateAccount;
        // From here the member no longer refers to the request, so forgetPendingRequests cannot
        // delete it while it is under way.
        pendingCreateAccount = nullptr;
    } else if (pendingResetAccount) {
        deliverCompletion(
            pendingResetAccount, this,
            [this](TovraResetAccountContext *done) {
                onAccountRequestCompleted(done);
                done->deleteLater();
            },
            Qt::AutoConnection);
        context = pendingResetAccount;
        pendingResetAccount = nullptr;
    } else {
        return false;
    }
    // A refused request gets no completion to delete it, so it is deleted here.
    if (!m_post(context)) {
        delete context;
        return false;
    }
    return true;
}

// Sets up the registration and a fresh device link, then stops. The run goes on through
// continueRegisterNewDevice with a recovery key, or through continueRegisterNewDeviceFromLink with
// keys from another device.
void tovraOIDCWorkFlow::beginRegisterNewDevice(
    qulonglong transId, const QString &name, const QString &endpoint, const QByteArray &recovery)
{
    transactionId = transId;
    userName = name;
    pushEndpoint = endpoint;
    replaceRegistration(nullptr);
    deviceLink = std::make_unique<DeviceLinkCrypto>(name);
    // Root keys received in an earlier run must not unlock this one.
    linkData.reset();

    qCDebug(lcApi, "OIDC STATUS CHANGED: Entering register new device");
    registration = new TovraRegistrationContext(name, QString::number(transId));
    registration->recoveryData = recovery;
    emit addNewDevice(deviceLinkText());
}

void tovraOIDCWorkFlow::continueRegisterNewDevice(const QString &recoveryKey)
{
    if (!registration)
        return;
    registration->recoveryKey = recoveryKey;
    registerNewDevice();
}

void tovraOIDCWorkFlow::continueRegisterNewDeviceFromLink(std::unique_ptr<TovraCryptoRootKeys> keys)
{
    if (!registration)
        return;
    // linkData owns the keys and the registration gets only a plain pointer, so linkData must hold
    // them for as long as the registration may read them.
    linkData = std::move(keys);
    registration->deviceLinkData = linkData.get();
    registerNewDevice();
}

// Common end of both ways to unlock the account. It uses registration without a test, because both
// callers return early when there is none.
void tovraOIDCWorkFlow::registerNewDevice()
{
    if (!registration->createDeviceInfo(
            TovraMachineIdentity::userSid(), readDeviceSettingsFile())) {
        qCDebug(lcApi, "Failed to create device info!");
        emit error(QStringLiteral(
            "OIDC ERROR: Register new device failed. Error = Device creation failed"));
        return;
    }
    if (!registration->generateKeys(true)) {
        qCDebug(lcApi, "Failed to generate the context!");
        emit error(
            QStringLiteral("OIDC ERROR: Register new device failed. Error = Invalid recovery key"));
        // The registration stays in place after a failed unlock and the link text is offered
        // again, so another recovery key can be tried on the same object.
        emit addNewDevice(deviceLinkText());
        return;
    }
    auto *context = new TovraAddDeviceContext;
    auto *device = new TovraRegistrationDevice(*registration, context);
    context->registration = registration;
    context->device = device;
    deliverCompletion(
        context, this, [this](TovraAddDeviceContext *done) { onAccountRequestCompleted(done); },
        Qt::AutoConnection);
    if (!m_post(context))
        delete context;
}

void tovraOIDCWorkFlow::prepareDeviceLink(bool emitKey)
{
    // The new link object replaces the old one, so the text to show must be read again from
    // deviceLinkText; with emitKey false no signal announces it.
    deviceLink = std::make_unique<DeviceLinkCrypto>(userName);
    if (emitKey)
        emit addNewDevice(deviceLinkText());
}

// The casts find the registration the request was made from. A context of another type leaves it
// null, and then only the report to the controller remains.
void tovraOIDCWorkFlow::onAccountRequestCompleted(TovraRequestContext *context)
{
    TovraRegistrationContext *made = nullptr;
    if (auto *add = qobject_cast<TovraAddDeviceContext *>(context))
        made = add->registration;
    else if (auto *create = qobject_cast<TovraCreateAccountContext *>(context))
        made = create->registration;
    else if (auto *reset = qobject_cast<TovraResetAccountContext *>(context))
        made = reset->registration;
    // The device settings are written only after the server has accepted the request, so a refused
    // one leaves the file alone. A failed write is logged and does not change what the controller
    // is told.
    if (context->succeeded() && made) {
        const QByteArray settings = made->deviceSettingsBytes();
        if (!settings.isEmpty()
            && (!m_controller || !m_controller->writeDeviceSettingsFile(settings)))
            qCDebug(lcApi).noquote() << QCoreApplication::translate(
                "tovraOIDCWorkFlow", "There was a problem writing device encryption information");
    }
    if (m_controller)
        m_controller->slotSSORegistrationDone(context);
}

// Runs from onAuthenticated when setMigrationData has prepared the move of a password account. The
// new registration takes over the stored recovery data, password data and password, and has an
// empty transaction id because no provisioning took place.
void tovraOIDCWorkFlow::processSsoMigration()
{
    qCDebug(lcApi, "OIDC STATUS CHANGED: Entering SSO migration processing");
    replaceRegistration(new TovraRegistrationContext(userName, QString()));
    registration->recoveryData = recoveryData;
    registration->passwordData = passwordData;
    registration->password = password;
    // Recovery and password data unlock the account: only whether they came is logged.
    qCDebug(lcApi).noquote() << QStringLiteral(
        "SSO MIGRATION: Network-Id = %1, User = %2, recovery data: %3, password data: %4")
                                    .arg(networkId, userName,
                                        recoveryData.isEmpty() ? QStringLiteral("none")
                                                               : QStringLiteral("present"),
                                        passwordData.isEmpty() ? QStringLiteral("none")
                                                               : QStringLiteral("present"));
    if (!registration->createDeviceInfo(
            TovraMachineIdentity::userSid(), readDeviceSettingsFile())) {
        qCDebug(lcApi, "Failed to create device info!");
        emit error(QStringLiteral(
            "OIDC ERROR: Register new device failed. Error = Device creation failed"));
        return;
    }
    // The registration roads pass true here. The stored password belongs to the input of this
    // road, so a failure is reported to the user as a wrong password.
    if (!registration->generateKeys(false)) {
        qCDebug(lcApi, "Failed to generate the SSO migration context!");
        emit error(
            QCoreApplication::translate("tovraOIDCWorkFlow", "Login Error - Incorrect Password"));
        return;
    }
    // An empty result means that the key files were not written, and the sign-in must not start
    // without them.
    if (registration->writeStorageKeyFiles().isEmpty()) {
        emit error(QStringLiteral(
            "OIDC ERROR: Register new device failed. Error = Storage keys not written"));
        return;
    }
    // When the recovery key has to be shown, this method ends with the signal and does not start
    // the sign-in itself.
    if (showRecoveryKey) {
        const QString base32Key = QString::fromLatin1(registration->recoveryKeyBytes());
        emit saveRecoveryKey(base32Key, displayKeyText(base32Key), true);
        return;
    }
    loginWithTokens();
}

// Signs in with the provider's tokens as the last successful user; the stored password is not
// passed on.
void tovraOIDCWorkFlow::loginWithTokens()
{
    if (m_controller) {
        const TovraSettings settings;
        m_controller->slotLoginStart(settings.lastSuccessfulUser(), QString(), QString(),
            accessToken, refreshToken, migrating);
    }
    // Cleared only after slotLoginStart has been given the value. While it is set, execute ignores
    // the network it is called with, so the next run needs it false.
    migrating = false;
}
