#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace TovraCore {

class TovraConvo;
class TovraConvoMember;
class TovraUser;

// A conversation's member set: its members, moderators and member signing keys, with their rows in
// Tovra_ConvoUser and Tovra_RoomMaster. The lists live in the conversation (its public face); this
// class holds no state of its own. Database work holds the database mutex; a write of several rows
// is one transaction.
class TovraConvoMemberSet
{
public:
    static bool addUser(TovraConvo &c, TovraUser *user);
    static bool addUserWithKey(TovraConvo &c, TovraUser *user, const QByteArray &key);
    static bool removeUser(TovraConvo &c, TovraUser *user);
    static bool removeConvoUserRecord(TovraConvo &c, TovraUser *user);
    static void setUsers(TovraConvo &c, const QList<TovraUser *> &list);
    static bool removeUserFromAllConvos(TovraUser *user);
    static bool hasUser(const TovraConvo &c, const TovraUser *user);
    static TovraUser *findUserByName(const TovraConvo &c, const QString &name);
    static QString getUserNames(const TovraConvo &c);
    static QString findGroupWithMembers(const QList<TovraUser *> &users);
    static QList<TovraUser *> getMemberUsers(const TovraConvo &c);
    static QStringList getMentionNames(const TovraConvo &c);
    static void recomputeMasterOfRoom(TovraConvo &c);
    static bool addRoomMaster(TovraConvo &c, TovraUser *user, bool announce);
    static bool removeRoomMaster(
        TovraConvo &c, TovraUser *user, bool announce, bool removeFromList);
    static void setRoomMasters(TovraConvo &c, const QList<TovraUser *> &list);
    static void replaceMasters(TovraConvo &c, const QList<TovraUser *> &list);
    static bool isRoomMasterName(const TovraConvo &c, const QString &name);
    static QStringList getRoomMasterIDs(const TovraConvo &c);
    static TovraConvoMember *findConvoUser(const TovraConvo &c, const TovraUser *user);
    static bool setUserSigningKey(TovraConvo &c, TovraUser *user, const QByteArray &key);
    static bool setUserSigningKeyByID(
        TovraConvo &c, const QString &userIdClear, const QByteArray &key);
    static bool clearMemberSigningKey(TovraConvo &c, TovraUser *user);
    static bool isMemberKeyKnown(const TovraConvo &c, const TovraUser *user);
    static void loadMemberKeys(TovraConvo &c);
    static bool saveMemberRecord(TovraConvo &c, qint32 userRowId, const QByteArray &key);
    static bool saveMemberRecords(TovraConvo &c, bool all);
    static bool saveMembers(TovraConvo &c, bool deleteFirst, bool all);
    static bool saveRoomMasterRows(TovraConvo &c, bool deleteFirst);
};

} // namespace TovraCore
