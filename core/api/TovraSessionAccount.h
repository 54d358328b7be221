#pragma once

// Network membership and account security (call convention of core/runtime/CFBridge.h).

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One network as the server describes it: its information, or an invitation to it.
struct TovraNetworkInfo
{
    QString id; // what join and refuse take
    QString name;
    qint32 version = 0;
    QImage image; // null when the record carried no picture, or one of an unknown format
    QStringList admins; // the administrators' e-mail addresses, first one shown
};

// The picture of a network record: a "data:image/png;base64" or "data:image/jpg;base64" text
// decoded (characters outside the Base64 alphabet are skipped); null for any other text.
QImage tovraNetworkImageFromData(const QString &data);
// The request texts are empty when *status is an error.
QString tovraNetworkInfoRequestString(int *status);
// The network of a reply, or none; *apiCode gets the server code, *status the core status.
std::unique_ptr<TovraNetworkInfo> tovraNetworkInfoResult(
    const QByteArray &reply, int *apiCode, int *status);
QString tovraNetworkInvitesRequestString(int *status);
// The invitations of a reply in reply order; none unless *status is 1.
QList<TovraNetworkInfo> tovraNetworkInvitesResult(
    const QByteArray &reply, int *apiCode, int *status);
// Empty texts in the lists are left out.
QString tovraJoinNetworkRequestString(
    const QString &networkId, const QStringList &ids, int *status);
QString tovraRefuseNetworkRequestString(const QStringList &ids, int *status);
QString tovraInviteUsersRequestString(
    const QStringList &phones, const QStringList &emails, int *status);
// The server code of a suspend reply; *status gets the core status.
int tovraSuspendDeviceResult(const QByteArray &reply, int *status);
// The server code of a link, unlink or verify reply (0 = done).
int tovraIDConnectResult(const QByteArray &reply);
// Turns two-factor authentication off (disable) or on with the authenticator's code. The core
// library gives no status: an empty text is its failure.
QString tovraConfirmTwoFactorRequestString(bool disable, const QString &code);
