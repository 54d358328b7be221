#pragma once

#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraSecretText.h"
#include "core/store/TovraDeviceMan.h"

#include <QByteArray>
#include <QString>

// The requests that read and change the signed-in account itself. Each is made on the GUI thread
// by its one creator, posted to the task service, and handed back through its
// signalRequestCompleted (connect it queued); the creator deletes it. The session's device manager
// keeps what they read; it is written on the task worker while a request runs.

// Fetches the account's devices and linked identities ("/getSelfInfo.php") into the device
// manager, which is emptied when the request is built.
class TovraAccountInfoGetContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraAccountInfoGetContext();

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

signals:
    void signalRequestCompleted(TovraAccountInfoGetContext *context);
};

// Suspends one device of the account ("/doSuspend.php").
class TovraDeviceSuspendContext : public TovraRequestContext
{
    Q_OBJECT
public:
    // The entry is copied: a self-info fetch may replace the device list before this is sent.
    explicit TovraDeviceSuspendContext(const TovraDeviceInfo *device);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    bool hasDevice = false;
    TovraDeviceInfo device;

signals:
    void signalRequestCompleted(TovraDeviceSuspendContext *context);
};

// Deletes the account on the server ("/doKill.php"). The reply is a bare decimal code.
class TovraTerminateAccountContext : public TovraRequestContext
{
    Q_OBJECT
public:
    // keyBlob: the proof of the password from the registration check made with it.
    TovraTerminateAccountContext(const QString &password, const QByteArray &keyBlob);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    TovraSecretText password;
    QByteArray keyBlob;

signals:
    void signalRequestCompleted(TovraTerminateAccountContext *context);
};

// Turns two-factor authentication on, or off (disable), with the authenticator's code
// ("/confirmTwoFactor.php"). The reply is a bare decimal code.
class TovraConfirmTwoFactor : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraConfirmTwoFactor(const QString &authCode, bool disable);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QString authCode;
    bool disable = false;

signals:
    void signalRequestCompleted(TovraConfirmTwoFactor *context);
};

// Links a phone number (type 2) or an e-mail address (type 1) to the account, or unlinks it
// (remove) ("/linkExternalID.php").
class TovraLinkExternalIDContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraLinkExternalIDContext(int identityType, const QString &value, bool remove);

    // Unlinking a value that is not linked is refused with "Link already removed.".
    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    int identityType = 2;
    QString value;
    bool remove = false;

signals:
    void signalRequestCompleted(TovraLinkExternalIDContext *context);
};

// Confirms a link with the code the server sent to it ("/verifyUserRegistrationCode.php").
class TovraVerifyExternalIDContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraVerifyExternalIDContext(int identityType, const QString &value, const QString &code);

    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    int identityType = 2;
    QString value;
    QString code;

signals:
    void signalRequestCompleted(TovraVerifyExternalIDContext *context);
};
