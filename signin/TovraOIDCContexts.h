#pragma once
// The server side of single sign-on: which identity provider serves a company network (message
// server), the provider's discovery document, and the hand-over of the provider's tokens to the
// message server, which answers with the account to create or to add a device to. Created on the
// GUI thread by the work flow, built and answered on the task worker's thread; the work flow
// deletes them.

#include "core/api/TovraRequestContext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TovraOIDCDiscoveryContext : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraOIDCDiscoveryContext(const QString &issuer);

    // A provider is reached only over https: its answer decides where the user's credentials go.
    bool checkPreconditions() override;
    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override { emit signalRequestCompleted(this); }

    QString issuer;
    QStringList scopesSupported;
    QString authorizationEndpoint;
    QString tokenEndpoint;

signals:
    void signalRequestCompleted(TovraOIDCDiscoveryContext *context);
};

// What the two message-server requests share: the sealed registration envelope as a form post,
// and a reply that is either sealed JSON or a bare status of at most 2 bytes.
class TovraOIDCServerRequest : public TovraRequestContext
{
    Q_OBJECT
public:
    using TovraRequestContext::TovraRequestContext;

    bool makeRequest() override;
    bool processResponse() override;

protected:
    virtual QString endpoint() const = 0;
    // A bare status reply arrived (always a failure).
    virtual void shortReply() { }
};

class TovraOIDCGetInfoContext : public TovraOIDCServerRequest
{
    Q_OBJECT
public:
    explicit TovraOIDCGetInfoContext(const QString &networkId, QObject *parent = nullptr);

    void emitCompleted() override { emit signalRequestCompleted(this); }
    bool buildRequestJson(QJsonObject &json) override;
    bool parseReplyJson(const QJsonObject &json) override;

    QString networkId;
    QString issuer;
    QString clientId;
    QString clientSecret; // secret: never logged
    QString redirect;
    QString scopes;

signals:
    void signalRequestCompleted(TovraOIDCGetInfoContext *context);

protected:
    QString endpoint() const override;
};

class TovraOIDCProvisionUserContext : public TovraOIDCServerRequest
{
    Q_OBJECT
public:
    enum Result {
        ResultNone = 0,
        ResultRefused = 1,
        ResultNewUser = 2,
        ResultNewDevice = 3,
    };

    TovraOIDCProvisionUserContext(const QString &accessToken, const QString &refreshToken,
        const QString &networkId, QObject *parent = nullptr);

    void emitCompleted() override { emit signalRequestCompleted(this); }
    bool buildRequestJson(QJsonObject &json) override;
    bool parseReplyJson(const QJsonObject &json) override;

    QString accessToken; // secret: never logged
    QString refreshToken; // secret: never logged
    QString networkId;
    int result = ResultNone;
    quint64 transactionId = 0;
    QString pushDeviceEndpoint;
    QString userName;
    QString recoveryDataText;
    QByteArray recoveryData;

signals:
    void signalRequestCompleted(TovraOIDCProvisionUserContext *context);

protected:
    QString endpoint() const override;
    void shortReply() override { result = ResultRefused; }
};
