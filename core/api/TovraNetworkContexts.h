#pragma once

#include "core/api/TovraRequestContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionAccount.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The requests of network membership: the joined network's description, the invitations, joining,
// refusing and inviting people who are not yet users. Each is made by its creator (on the GUI
// thread, the switchboard's network-info request on the switchboard thread), posted to the task
// service and handed back through its signalRequestCompleted, whether it succeeded or not; the
// creator takes what it needs from the finished context and deletes it.

// Reads the joined network's description ("/getNetworkInfo.php") and stores it on the account.
class TovraNetworkInfoGetContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraNetworkInfoGetContext();

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    std::unique_ptr<TovraNetworkInfo> info; // none before the reply, or when it named no network

signals:
    void signalRequestCompleted(TovraNetworkInfoGetContext *context);
};

// Reads the networks that invite this account ("/getNetworkInvites.php").
class TovraNetworkInvitesGetContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraNetworkInvitesGetContext();

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QList<TovraNetworkInfo> invites;

signals:
    void signalRequestCompleted(TovraNetworkInvitesGetContext *context);
};

// Joins a network ("/joinNetwork.php"); ids are passed through to the server as given.
class TovraNetworkJoinContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraNetworkJoinContext(const QString &networkId, const QStringList &ids);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QString networkId;
    QStringList ids;

signals:
    void signalRequestCompleted(TovraNetworkJoinContext *context);
};

// Refuses network invitations ("/refuseNetwork.php").
class TovraNetworkRefuseContext : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraNetworkRefuseContext(const QStringList &networkIds);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QStringList networkIds;

signals:
    void signalRequestCompleted(TovraNetworkRefuseContext *context);
};

// Invites people who are not yet users, by phone number and e-mail address ("/inviteUsers.php").
class TovraInviteUsersContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraInviteUsersContext(const QStringList &phoneNumbers, const QStringList &emailAddresses);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    QStringList phoneNumbers;
    QStringList emailAddresses;

signals:
    void signalRequestCompleted(TovraInviteUsersContext *context);
};
