/*
 * Edits who belongs to a conversation, who moderates it and which signing key a member was
 * admitted with, in memory and in the database. Members are described twice: m_users holds user
 * objects, while memberRecords holds the records with keys, and a user may be in the first without
 * being in the second. Loading reads the key rows and feeds them through setUserSigningKey; saving
 * goes from saveMembers down to saveMemberRecord, which writes a single row. The masterOfRoom flag
 * is derived from m_masters, so a change to that list has to be followed by recomputeMasterOfRoom.
 */
#include "core/model/TovraConvoMemberSet.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraBoundStatement.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraScopedTransaction.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace TovraCore {

// Admits the user under the signing key the user object gives now. The null test here just
// protects that call; addUserWithKey turns the null user down.
bool TovraConvoMemberSet::addUser(TovraConvo &c, TovraUser *user)
{
    return addUserWithKey(c, user, user ? user->signingKey() : QByteArray());
}

// For a user already in the list the result is false and the given key is not applied;
// setUserSigningKey changes the key of an existing member. The key goes straight to the row, and
// no entry is made in memberRecords, so findConvoUser does not see one yet.
bool TovraConvoMemberSet::addUserWithKey(TovraConvo &c, TovraUser *user, const QByteArray &key)
{
    if (!user || c.m_users.contains(user))
        return false;
    qCDebug(lcModel) << "adding" << user->getUserName();
    c.m_users.append(user);
    saveMemberRecord(c, user->id, key);
    getConvoList()->emitChangedItem(&c);
    return true;
}

// Drops the user from m_users and from the moderators, with their rows. The key record in
// memberRecords is left alone; removeConvoUserRecord takes that out.
bool TovraConvoMemberSet::removeUser(TovraConvo &c, TovraUser *user)
{
    if (!user || !c.m_users.contains(user)) {
        qCDebug(lcModel) << "user not in group";
        return false;
    }
    qCDebug(lcModel) << "removing convo user " << user->getUserName();
    c.m_users.removeAll(user);
    {
        TovraScopedTransaction transaction("CONVO MEMBER REMOVE");
        if (transaction.began()) {
            TovraBoundStatement::run(
                QStringLiteral("DELETE from Tovra_ConvoUser where user = ? and convo = ?"),
                { user->id, c.id }, "CONVO MEMBER REMOVE");
            // Runs inside the open transaction so that the member and moderator rows are committed
            // together. It does not announce, because one change notice follows at the end for
            // both.
            removeRoomMaster(c, user, false, true);
            transaction.commit();
        } else {
            removeRoomMaster(c, user, false, true);
        }
    }
    getConvoList()->emitChangedItem(&c);
    return true;
}

// Works on memory alone and leaves the row in place. The record is matched by clear user id and
// deleted here because the conversation owns it, so pointers obtained from findConvoUser for this
// user become invalid.
bool TovraConvoMemberSet::removeConvoUserRecord(TovraConvo &c, TovraUser *user)
{
    if (!user)
        return false;
    const QString clearId = user->userId();
    for (int i = 0; i < c.memberRecords.size(); ++i) {
        if (c.memberRecords.at(i)->userId == clearId) {
            delete c.memberRecords.takeAt(i);
            return true;
        }
    }
    return false;
}

// Even when the list is equal to the current one, the conversation is marked dirty and saved.
void TovraConvoMemberSet::setUsers(TovraConvo &c, const QList<TovraUser *> &list)
{
    if (list != c.m_users)
        c.m_users = list;
    c.dirty = true;
    c.Save();
}

// Deletes rows and does not touch the m_users lists. A user with id -1 has no row id to delete by,
// and that case, like a null user, still returns true.
bool TovraConvoMemberSet::removeUserFromAllConvos(TovraUser *user)
{
    if (!user)
        return true;
    qCDebug(lcModel) << "removing user " << user->userName << " from all convos!";
    if (user->id != -1)
        TovraBoundStatement::run(QStringLiteral("DELETE from Tovra_ConvoUser where user = ?"),
            { user->id }, "CONVO MEMBER REMOVE");
    return true;
}

// Membership is tested by object pointer, not by user id. The const_cast is there because the list
// holds non-const pointers; the user is not modified.
bool TovraConvoMemberSet::hasUser(const TovraConvo &c, const TovraUser *user)
{
    return user && c.m_users.contains(const_cast<TovraUser *>(user));
}

TovraUser *TovraConvoMemberSet::findUserByName(const TovraConvo &c, const QString &name)
{
    for (TovraUser *user : c.m_users)
        if (user->getUserName() == name)
            return user;
    return nullptr;
}

QString TovraConvoMemberSet::getUserNames(const TovraConvo &c)
{
    QStringList names;
    for (TovraUser *user : c.m_users)
        names.append(user->getUserName());
    return names.join(QLatin1Char(','));
}

// Finds a group by its members' names, in any order, and returns the vGroupID of the first match
// or a null string. Equal sizes plus every wanted name being present make the match, provided the
// wanted names are distinct: {a, b} matches a group of {b, a} but not one of {a, b, c}.
QString TovraConvoMemberSet::findGroupWithMembers(const QList<TovraUser *> &users)
{
    TovraConvoList *list = ::getConvoList();
    // This call is paired with the unlock after the loop, so the search leaves with break; a
    // return from inside the loop would skip the unlock.
    const QList<TovraDBObject *> items = list->getItems(false);
    QString result;
    for (TovraDBObject *item : items) {
        auto *convo = static_cast<TovraConvo *>(item);
        if (!convo || convo->convoType != TovraConvo::Group
            || convo->m_users.size() != users.size())
            continue;
        bool all = true;
        for (TovraUser *wanted : users) {
            const QString name = wanted ? wanted->getUserName() : QString();
            all = all
                && std::any_of(convo->m_users.cbegin(), convo->m_users.cend(),
                    [&name](TovraUser *member) { return member->getUserName() == name; });
        }
        if (all) {
            result = convo->vGroupID;
            break;
        }
    }
    list->unlock();
    return result;
}

// The signed-in user comes first, followed by those members that have a key record with the same
// row id. Members known without a record are left out.
QList<TovraUser *> TovraConvoMemberSet::getMemberUsers(const TovraConvo &c)
{
    QList<TovraUser *> result;
    if (TovraUser *self = TovraUser::getSelfUser())
        result.append(self);
    for (TovraUser *user : c.m_users) {
        for (const TovraConvoMember *record : c.memberRecords)
            if (record->user == user->id)
                result.append(user);
    }
    return result;
}

QStringList TovraConvoMemberSet::getMentionNames(const TovraConvo &c)
{
    if (c.convoType == TovraConvo::OneToOne)
        return {};
    QStringList names;
    for (TovraUser *user : getMemberUsers(c))
        names += user->mentionNames();
    // Sorting comes before the prepend so that @all stays at the head: zoe and amy become @all,
    // amy, zoe.
    std::sort(names.begin(), names.end());
    names.prepend(QStringLiteral("@all"));
    return names;
}

// Without a selfUser the flag is false. The test compares pointers, so it needs the list to hold
// the same object as selfUser; replaceMasters adds a comparison by hash.
void TovraConvoMemberSet::recomputeMasterOfRoom(TovraConvo &c)
{
    c.masterOfRoom = c.selfUser && c.m_masters.contains(c.selfUser);
}

// While saveEnabled is off, the moderator is added in memory without a row. Callers that add
// several pass announce as false and send one notice themselves.
bool TovraConvoMemberSet::addRoomMaster(TovraConvo &c, TovraUser *user, bool announce)
{
    if (!user)
        return false;
    if (c.m_masters.contains(user)) {
        qCDebug(lcModel) << "user already a room master";
        return false;
    }
    qCDebug(lcModel) << "adding" << user->getUserName();
    c.m_masters.append(user);
    if (c.saveEnabled)
        TovraBoundStatement::run(
            QStringLiteral("INSERT OR IGNORE into Tovra_RoomMaster (master,room) VALUES (?,?)"),
            { user->id, c.id }, "CONVO MODERATOR ADD");
    recomputeMasterOfRoom(c);
    if (announce)
        getConvoList()->emitChangedItem(&c);
    return true;
}

// Pass removeFromList as false when walking m_masters by index, and take the entry out afterwards.
// The flag computed here then still counts the user, so such a caller must recompute it once the
// entry is gone.
bool TovraConvoMemberSet::removeRoomMaster(
    TovraConvo &c, TovraUser *user, bool announce, bool removeFromList)
{
    if (!user || !c.m_masters.contains(user)) {
        qCDebug(lcModel) << "user not a room master";
        return false;
    }
    qCDebug(lcModel) << "removing convo master " << user->getUserName();
    if (removeFromList)
        c.m_masters.removeAll(user);
    TovraBoundStatement::run(
        QStringLiteral("DELETE from Tovra_RoomMaster where master = ? and room = ?"),
        { user->id, c.id }, "CONVO MODERATOR REMOVE");
    recomputeMasterOfRoom(c);
    if (announce)
        getConvoList()->emitChangedItem(&c);
    return true;
}

// Additions come first, then removals. With moderators {A, B} and a new list {B, C}, C is added to
// give {A, B, C}, then A is dropped to give {B, C}. Null entries in the new list are ignored.
void TovraConvoMemberSet::setRoomMasters(TovraConvo &c, const QList<TovraUser *> &list)
{
    for (TovraUser *user : list)
        if (user && !c.m_masters.contains(user))
            addRoomMaster(c, user, false);
    for (int i = 0; i < c.m_masters.size();) {
        TovraUser *master = c.m_masters.at(i);
        const QString masterId = master->userId();
        // Kept moderators are matched by user id, so a different object for the same user still
        // counts as present.
        const bool kept = std::any_of(list.cbegin(), list.cend(),
            [&masterId](TovraUser *user) { return user && user->userId() == masterId; });
        // The index advances just for a kept entry, since removeAt moves the next one into
        // position i.
        if (kept) {
            ++i;
        } else {
            removeRoomMaster(c, master, false, false);
            c.m_masters.removeAt(i);
        }
    }
    recomputeMasterOfRoom(c);
    getConvoList()->emitChangedItem(&c);
}

void TovraConvoMemberSet::replaceMasters(TovraConvo &c, const QList<TovraUser *> &list)
{
    // The rows follow the list exactly: a dropped moderator loses its row and the signed-in user's
    // moderator mark follows the new list.
    if (list != c.m_masters)
        c.m_masters = list;
    recomputeMasterOfRoom(c);
    // The pointer test misses the signed-in user when the list holds another object for them, so
    // the user id hashes are compared as a second chance.
    if (c.selfUser && !c.masterOfRoom) {
        for (TovraUser *master : qAsConst(c.m_masters))
            c.masterOfRoom
                = c.masterOfRoom || (master && master->userIDHash == c.selfUser->userIDHash);
    }
    {
        // The inner block lets go of the mutex before Save and the change notice run.
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        saveRoomMasterRows(c, true);
    }
    c.dirty = true;
    c.Save();
    getConvoList()->emitChangedItem(&c);
}

bool TovraConvoMemberSet::isRoomMasterName(const TovraConvo &c, const QString &name)
{
    for (TovraUser *master : c.m_masters)
        if (master->getUserName() == name)
            return true;
    return false;
}

QStringList TovraConvoMemberSet::getRoomMasterIDs(const TovraConvo &c)
{
    QStringList ids;
    for (TovraUser *master : c.m_masters)
        ids.append(master->userId());
    return ids;
}

// Records are looked up by clear user id, not by row id or pointer. The result still belongs to
// the conversation and must not be deleted by the caller.
TovraConvoMember *TovraConvoMemberSet::findConvoUser(const TovraConvo &c, const TovraUser *user)
{
    if (!user)
        return nullptr;
    const QString clearId = user->userId();
    for (TovraConvoMember *record : c.memberRecords)
        if (record->userId == clearId)
            return record;
    return nullptr;
}

// Updates the member's record or creates one, then saves the dirty records. An unchanged key does
// not make its record dirty, but the save still runs and picks up records left dirty by an earlier
// failure. The result says the key was set in memory; a record whose write failed stays dirty for
// a later save.
bool TovraConvoMemberSet::setUserSigningKey(TovraConvo &c, TovraUser *user, const QByteArray &key)
{
    if (!user)
        return false;
    if (TovraConvoMember *record = findConvoUser(c, user)) {
        if (record->userSigningKey_ != key) {
            record->userSigningKey_ = key;
            record->dirty = true;
        }
    } else {
        c.memberRecords.append(new TovraConvoMember(user->id, user->userId(), key));
    }
    saveMemberRecords(c, false);
    return true;
}

// Searches m_users, so an id that is not a current member gives false and creates no record.
bool TovraConvoMemberSet::setUserSigningKeyByID(
    TovraConvo &c, const QString &userIdClear, const QByteArray &key)
{
    for (TovraUser *user : qAsConst(c.m_users))
        if (user->userId() == userIdClear)
            return setUserSigningKey(c, user, key);
    return false;
}

bool TovraConvoMemberSet::clearMemberSigningKey(TovraConvo &c, TovraUser *user)
{
    TovraConvoMember *record = findConvoUser(c, user);
    if (!record)
        return false;
    // Cleared in place: the same row id and clear id, an empty key, written by the next save.
    record->userSigningKey_.clear();
    record->dirty = true;
    return true;
}

// Outside rooms the answer is always true, and the signed-in user needs no record. Any other room
// member needs a record with a non-empty key; a missing record and an empty key both count as
// unknown.
bool TovraConvoMemberSet::isMemberKeyKnown(const TovraConvo &c, const TovraUser *user)
{
    if (c.convoType != TovraConvo::Room)
        return true;
    if (user && user == c.selfUser)
        return true;
    const TovraConvoMember *record = findConvoUser(c, user);
    return record && !record->userSigningKey_.isEmpty();
}

// Rooms and groups read their keys from the rows; a one-to-one conversation reads none and takes
// its state from its single user's Verified mark.
void TovraConvoMemberSet::loadMemberKeys(TovraConvo &c)
{
    if (c.convoType == TovraConvo::Room || c.convoType == TovraConvo::Group) {
        if (!c.saveEnabled)
            return;
        // Rows are collected under the mutex and applied after this block has released it, because
        // applying them looks up users and starts saves of its own.
        QList<QPair<QString, QByteArray>> rows;
        {
            QMutexLocker locker(&TovraDBAdapter::databaseMutex());
            QSqlQuery query(TovraDBAdapter::database());
            if (query.prepare(
                    QStringLiteral("SELECT Tovra_User.userIDHash, Tovra_ConvoUser.userSigningKey "
                                   "from Tovra_User,Tovra_ConvoUser "
                                   "where (Tovra_ConvoUser.user = Tovra_User._id) AND "
                                   "Tovra_ConvoUser.convo = ?"))) {
                query.addBindValue(c.id);
                if (query.exec())
                    while (query.next())
                        rows.append({ query.value(0).toString(), query.value(1).toByteArray() });
            }
        }
        for (const auto &row : qAsConst(rows)) {
            // A row without a key makes no record, so isMemberKeyKnown reports that room member as
            // unknown. Rows whose user is not in the user list are passed over as well.
            if (row.second.isEmpty())
                continue;
            if (TovraUser *user = TovraUser::findInList(row.first))
                setUserSigningKey(c, user, row.second);
        }
    } else if (c.convoType == TovraConvo::OneToOne) {
        if (c.m_users.size() == 1 && c.m_users.first()->Verified == TovraUser::kVerified)
            c.guiVerificationState = 4;
    }
}

// Writes one member's row, inserting it if the pair of conversation and user has none and updating
// it otherwise. With saveEnabled off it returns true without writing, so saveMemberRecords then
// clears the dirty mark.
bool TovraConvoMemberSet::saveMemberRecord(TovraConvo &c, qint32 userRowId, const QByteArray &key)
{
    if (!c.saveEnabled)
        return true;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery select(TovraDBAdapter::database());
    if (!select.prepare(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_ConvoUser WHERE convo = ? AND user = ?")))
        return false;
    select.addBindValue(c.id);
    select.addBindValue(userRowId);
    const bool exists = select.exec() && select.next() && select.value(0).toInt() > 0;
    // Ends the read on the table before the same connection writes to it.
    select.finish();
    QSqlQuery write(TovraDBAdapter::database());
    if (!exists) {
        // An empty key stores NULL.
        if (!write.prepare(QStringLiteral(
                "INSERT INTO Tovra_ConvoUser (user, convo, userSigningKey) VALUES (?,?,?)")))
            return false;
        write.addBindValue(userRowId);
        write.addBindValue(c.id);
        write.addBindValue(key.isEmpty() ? QVariant(QVariant::ByteArray) : QVariant(key));
        if (!write.exec()) {
            qCDebug(lcModel) << "Could not insert record into ConvoUser table!"
                             << write.lastError().text();
            return false;
        }
        return true;
    }
    // An empty key leaves the stored key as it is.
    if (key.isEmpty())
        return true;
    if (!write.prepare(QStringLiteral(
            "UPDATE Tovra_ConvoUser SET userSigningKey = ? WHERE convo = ? AND user = ?")))
        return false;
    write.addBindValue(key);
    write.addBindValue(c.id);
    write.addBindValue(userRowId);
    return write.exec();
}

// Writes the dirty records, or every record when all is set, in one transaction. A record whose
// own write fails keeps its dirty mark while the others go on.
bool TovraConvoMemberSet::saveMemberRecords(TovraConvo &c, bool all)
{
    TovraScopedTransaction transaction("CONVO MEMBERS SAVE");
    if (!transaction.began())
        return false;
    for (TovraConvoMember *record : qAsConst(c.memberRecords)) {
        if (record->dirty || all) {
            if (saveMemberRecord(c, record->user, record->userSigningKey_))
                record->dirty = false;
        }
    }
    if (transaction.commit())
        return true;
    // The marks were cleared row by row before the commit. Since the commit failed, every record
    // is made dirty again so that the next save writes them all.
    for (TovraConvoMember *record : qAsConst(c.memberRecords))
        record->dirty = true;
    return false;
}

// When deleteFirst is set, all should be set too: the delete removes every row of the
// conversation, and a clean record would otherwise be skipped both by saveMemberRecords and by the
// keyless pass below.
bool TovraConvoMemberSet::saveMembers(TovraConvo &c, bool deleteFirst, bool all)
{
    TovraScopedTransaction transaction("CONVO MEMBERS SAVE");
    if (!transaction.began())
        return false;
    if (deleteFirst
        && !TovraBoundStatement::run(QStringLiteral("DELETE from Tovra_ConvoUser where convo = ?"),
            { c.id }, "CONVO MEMBERS SAVE"))
        return false;
    if (c.convoType == TovraConvo::Room || c.convoType == TovraConvo::Group) {
        if (!saveMemberRecords(c, all))
            return false;
        // Members known without a key record (a room first met through one of its messages) are
        // stored too, keyless, or the room would come back without them.
        for (TovraUser *user : qAsConst(c.m_users)) {
            // A user with id -1 has no row id to refer to. Users with a record are skipped because
            // saveMemberRecords has dealt with them.
            if (user->id != -1 && !findConvoUser(c, user))
                saveMemberRecord(c, user->id, QByteArray());
        }
    } else {
        // One-to-one members have their key taken from the user object rather than from
        // memberRecords.
        for (TovraUser *user : qAsConst(c.m_users))
            saveMemberRecord(c, user->id, user->signingKey());
    }
    return transaction.commit();
}

// One-to-one conversations store no moderators, so they succeed at once. Without deleteFirst, rows
// of moderators no longer in the list remain; a failed insert returns before the commit.
bool TovraConvoMemberSet::saveRoomMasterRows(TovraConvo &c, bool deleteFirst)
{
    if (c.convoType != TovraConvo::Room && c.convoType != TovraConvo::Group)
        return true;
    TovraScopedTransaction transaction("CONVO MODERATORS SAVE");
    if (!transaction.began())
        return false;
    if (deleteFirst
        && !TovraBoundStatement::run(QStringLiteral("DELETE from Tovra_RoomMaster where room = ?"),
            { c.id }, "CONVO MODERATORS SAVE"))
        return false;
    for (TovraUser *master : qAsConst(c.m_masters)) {
        if (!TovraBoundStatement::run(
                QStringLiteral("INSERT OR IGNORE into Tovra_RoomMaster (master,room) VALUES (?,?)"),
                { master->id, c.id }, "CONVO MODERATORS SAVE"))
            return false;
    }
    return transaction.commit();
}
} // namespace TovraCore
