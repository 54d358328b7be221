#pragma once

#include <QByteArray>
#include <QString>

namespace TovraCore {

// A member of a room or group with the signing key under which it was admitted; an empty key means
// not verified. Owned by its conversation.
class TovraConvoMember
{
public:
    TovraConvoMember(qint32 user_, const QString &userId_, const QByteArray &key)
        : user(user_)
        , userId(userId_)
        , userSigningKey_(key)
    { }
    QByteArray userSigningKey() const { return userSigningKey_; }

    qint32 user = -1;
    QString userId;
    QByteArray userSigningKey_;
    bool dirty = true;
};

} // namespace TovraCore
