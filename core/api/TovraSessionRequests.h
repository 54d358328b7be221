#pragma once

// Wrappers of the active session's server texts that belong to no other family: server-session
// bytes, short replies, the message check, the identity header, the signing key and user profiles
// (call convention of core/runtime/CFBridge.h).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace TovraCore {
class TovraInbox;
}

// Session bytes of the active context; empty with *status other than 1 on failure.
QByteArray tovraEncServerSessionBytes(const QByteArray &data, int *status);
// True when the reply's status is no error; *status gets the core status.
bool tovraProcessIntResponse(const QByteArray &reply, int *status);

// The active session's message-check request text; *status gets the core status. The text is
// returned as the library made it: the caller judges the status.
QString tovraMessageCheckRequestString(int *status);
// The inbox stubs (state 0) of a message-check reply, in reply order; the caller owns them. A
// sender not yet in the global user list is created from the reply's user record and its stub
// marked newSender. *status gets the core status, *apiCode the server API code; an empty reply
// gives -1 and -2 without asking the core library. No stubs unless the status is 1 and the code 0.
QList<TovraCore::TovraInbox *> tovraMessageCheckResults(
    const QByteArray &reply, int *status, int *apiCode);
// The active session's bare request text (identity header only); *status gets the core status.
QString tovraDefaultServerHeaderString(int *status);
// The signed-in user's signing key (public data) and its hash; empty without a session.
QByteArray tovraUserSigningKey();
QByteArray tovraUserSigningKeyHash();

// User profiles ("/getUserProfile.php", "/setUserProfile.php"). The request texts are empty when
// *status is an error.
QString tovraUserProfileGetRequestString(
    const QString &userId, qint32 profileTimeStamp, int *status);
// The profile of a reply as text key to bytes ("modified", "profile_image", "first_name",
// "last_name", "network_id"; texts as UTF-8); *status gets the core status, *apiCode the server
// code (0, 2 not a valid user, 20 unchanged since the stamp sent). Empty unless the reply opened.
QMap<QString, QByteArray> tovraUserProfileGetResult(
    const QByteArray &reply, int *status, int *apiCode);
// data: the picture as the server-session bytes of tovraEncServerSessionBytes.
QString tovraUserProfileSetRequestString(const QByteArray &data, int *status);
// True when the reply accepted the picture; *status gets the core status.
bool tovraUserProfileSetResult(const QByteArray &reply, int *status);
