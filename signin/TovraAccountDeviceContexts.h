#pragma once
// The requests that create accounts and devices outside the password registration: a new single
// sign-on account, a reset account, a further device of an account, and the key payload a
// signed-in device pushes for a new one. Each reply is a bare result code. Created on the GUI
// thread, built and answered on the task worker's thread; the receiver deletes them.

#include "core/api/TovraRequestContext.h"
#include "core/store/TovraDBEvent.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class TovraRegistrationContext;
class TovraRegistrationDevice;
class TovraRegistrationUser;

// What the three registration requests share: the bare-code reply, and on acceptance the local
// account made from the registration context.
class TovraAccountDeviceRequest : public TovraRequestContext, public tovraDBEvent
{
    Q_OBJECT
public:
    using TovraRequestContext::TovraRequestContext;

    bool makeRequest() override;
    bool processResponse() override;
    void databaseUpgrading(bool upgrading) override { emit dbDownloadStarted(upgrading); }

    // The server code of a bare reply; false for a reply that is not a decimal number.
    static bool parseResultCode(const QByteArray &reply, int *code);

signals:
    void dbDownloadStarted(bool value);

protected:
    virtual QString endpoint() const = 0;
    // Texts of a failed local account: the error text and the log line.
    virtual QString initFailureText() const = 0;
    virtual QString initFailureLog() const = 0;
    virtual QString jsonLogLabel() const = 0;
    // The registration context the accepted request turns into a local account.
    virtual TovraRegistrationContext *registrationContext() const = 0;
};

class TovraAddDeviceContext : public TovraAccountDeviceRequest
{
    Q_OBJECT
public:
    TovraAddDeviceContext();

    void emitCompleted() override { emit signalRequestCompleted(this); }
    bool buildRequestJson(QJsonObject &json) override;

    TovraRegistrationContext *registration = nullptr; // not owned
    TovraRegistrationDevice *device = nullptr; // not owned

signals:
    void signalRequestCompleted(TovraAddDeviceContext *context);

protected:
    QString endpoint() const override;
    QString initFailureText() const override;
    QString initFailureLog() const override;
    QString jsonLogLabel() const override;
    TovraRegistrationContext *registrationContext() const override { return registration; }
};

class TovraCreateAccountContext : public TovraAccountDeviceRequest
{
    Q_OBJECT
public:
    TovraCreateAccountContext();
    ~TovraCreateAccountContext() override;

    void emitCompleted() override { emit signalRequestCompleted(this); }
    bool buildRequestJson(QJsonObject &json) override;

    QString challenge;
    TovraRegistrationUser *user = nullptr; // owned
    TovraRegistrationDevice *device = nullptr; // owned
    TovraRegistrationContext *registration = nullptr; // owned

signals:
    void signalRequestCompleted(TovraCreateAccountContext *context);

protected:
    QString endpoint() const override;
    QString initFailureText() const override;
    QString initFailureLog() const override;
    QString jsonLogLabel() const override;
    TovraRegistrationContext *registrationContext() const override { return registration; }
};

class TovraResetAccountContext : public TovraAccountDeviceRequest
{
    Q_OBJECT
public:
    TovraResetAccountContext();
    ~TovraResetAccountContext() override;

    void emitCompleted() override { emit signalRequestCompleted(this); }
    bool buildRequestJson(QJsonObject &json) override;

    TovraRegistrationUser *user = nullptr; // owned
    TovraRegistrationDevice *device = nullptr; // owned
    TovraRegistrationContext *registration = nullptr; // owned

signals:
    void signalRequestCompleted(TovraResetAccountContext *context);

protected:
    QString endpoint() const override;
    QString initFailureText() const override;
    QString initFailureLog() const override;
    QString jsonLogLabel() const override;
    TovraRegistrationContext *registrationContext() const override { return registration; }
};

// A signed-in device hands the key payload for a new device to the server (session form).
class TovraPushNewDeviceContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraPushNewDeviceContext();

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override { emit signalRequestCompleted(this); }
    // Refuses an empty payload: nothing is sent.
    bool buildRequestJson(QJsonObject &json) override;

    QByteArray devicePayload;

signals:
    void signalRequestCompleted(TovraPushNewDeviceContext *context);
};
