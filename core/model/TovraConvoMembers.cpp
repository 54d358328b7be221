// A conversation's members, moderators and member signing keys: the record's face over its member
// set.

#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMemberSet.h"

namespace TovraCore {

using Set = TovraConvoMemberSet;

// Like the other methods here, it holds no logic of its own: this conversation goes to the set as
// the first argument and the answer comes back unchanged. Rules on null or repeated users
// therefore belong in TovraConvoMemberSet.
bool TovraConvo::addUser(TovraUser *user)
{
    return Set::addUser(*this, user);
}
bool TovraConvo::addUserWithKey(TovraUser *user, const QByteArray &key)
{
    return Set::addUserWithKey(*this, user, key);
}
bool TovraConvo::removeUser(TovraUser *user)
{
    return Set::removeUser(*this, user);
}
bool TovraConvo::removeConvoUserRecord(TovraUser *user)
{
    return Set::removeConvoUserRecord(*this, user);
}
void TovraConvo::setUsers(const QList<TovraUser *> &list)
{
    Set::setUsers(*this, list);
}
// Hands over only the user, so the conversation it is called through has no influence on which
// ones are searched.
bool TovraConvo::removeUserFromAllConvos(TovraUser *user)
{
    return Set::removeUserFromAllConvos(user);
}
bool TovraConvo::hasUser(const TovraUser *user) const
{
    return Set::hasUser(*this, user);
}
TovraUser *TovraConvo::findUserByName(const QString &name) const
{
    return Set::findUserByName(*this, name);
}
QString TovraConvo::getUserNames() const
{
    return Set::getUserNames(*this);
}
// Takes no conversation either: the result depends on the given users, not on this record's own
// members.
QString TovraConvo::findGroupWithMembers(const QList<TovraUser *> &users)
{
    return Set::findGroupWithMembers(users);
}
QList<TovraUser *> TovraConvo::getMemberUsers() const
{
    return Set::getMemberUsers(*this);
}
QStringList TovraConvo::getMentionNames() const
{
    return Set::getMentionNames(*this);
}
bool TovraConvo::addRoomMaster(TovraUser *user, bool announce)
{
    return Set::addRoomMaster(*this, user, announce);
}
bool TovraConvo::removeRoomMaster(TovraUser *user, bool announce, bool removeFromList)
{
    return Set::removeRoomMaster(*this, user, announce, removeFromList);
}
void TovraConvo::setRoomMasters(const QList<TovraUser *> &list)
{
    Set::setRoomMasters(*this, list);
}
void TovraConvo::replaceMasters(const QList<TovraUser *> &list)
{
    Set::replaceMasters(*this, list);
}
bool TovraConvo::isRoomMasterName(const QString &name) const
{
    return Set::isRoomMasterName(*this, name);
}
QStringList TovraConvo::getRoomMasterIDs() const
{
    return Set::getRoomMasterIDs(*this);
}
// TovraDecodeContext::open relies on a null result meaning that the sender is not a member of the
// room.
TovraConvoMember *TovraConvo::findConvoUser(const TovraUser *user) const
{
    return Set::findConvoUser(*this, user);
}
bool TovraConvo::setUserSigningKey(TovraUser *user, const QByteArray &key)
{
    return Set::setUserSigningKey(*this, user, key);
}
bool TovraConvo::setUserSigningKeyByID(const QString &userIdClear, const QByteArray &key)
{
    return Set::setUserSigningKeyByID(*this, userIdClear, key);
}
bool TovraConvo::clearMemberSigningKey(TovraUser *user)
{
    return Set::clearMemberSigningKey(*this, user);
}
bool TovraConvo::isMemberKeyKnown(const TovraUser *user) const
{
    return Set::isMemberKeyKnown(*this, user);
}
void TovraConvo::loadMemberKeys()
{
    Set::loadMemberKeys(*this);
}
// Works from the user's row id and not from a user record, unlike the key setters above.
bool TovraConvo::saveMemberRecord(qint32 userRowId, const QByteArray &key)
{
    return Set::saveMemberRecord(*this, userRowId, key);
}
bool TovraConvo::saveMemberRecords(bool all)
{
    return Set::saveMemberRecords(*this, all);
}
// TovraConvoRow::save calls this with deleteFirst false and all true, inside its open transaction
// and only once the conversation has its row id.
bool TovraConvo::saveMembers(bool deleteFirst, bool all)
{
    return Set::saveMembers(*this, deleteFirst, all);
}
// Runs right after saveMembers in TovraConvoRow::save, in the same transaction, also with
// deleteFirst false.
bool TovraConvo::saveRoomMasterRows(bool deleteFirst)
{
    return Set::saveRoomMasterRows(*this, deleteFirst);
}

} // namespace TovraCore
