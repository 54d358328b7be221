// A conversation's members, moderators and member signing keys, with their rows in Tovra_ConvoUser
// and Tovra_RoomMaster.

#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace TovraCore {

namespace {

bool runBound(const QString &sql, const QVariantList &values)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

bool TovraConvo::addUser(TovraUser *user)
{
    return addUserWithKey(user, user ? user->signingKey() : QByteArray());
}

bool TovraConvo::addUserWithKey(TovraUser *user, const QByteArray &key)
{
    if (!user || m_users.contains(user))
        return false;
    qDebug() << "adding" << user->getUserName();
    m_users.append(user);
    saveMemberRecord(user->id, key);
    getConvoList()->emitChangedItem(this);
    return true;
}

bool TovraConvo::removeUser(TovraUser *user)
{
    if (!user || !m_users.contains(user)) {
        qDebug() << "user not in group";
        return false;
    }
    qDebug() << "removing convo user " << user->getUserName();
    m_users.removeAll(user);
    runBound(QStringLiteral("DELETE from Tovra_ConvoUser where user = ? and convo = ?"), { user->id, id });
    removeRoomMaster(user, false, true);
    getConvoList()->emitChangedItem(this);
    return true;
}

bool TovraConvo::removeConvoUserRecord(TovraUser *user)
{
    if (!user)
        return false;
    const QString clearId = user->userId();
    for (int i = 0; i < memberRecords.size(); ++i) {
        if (memberRecords.at(i)->userId == clearId) {
            delete memberRecords.takeAt(i);
            return true;
        }
    }
    return false;
}

void TovraConvo::setUsers(const QList<TovraUser *> &list)
{
    if (list != m_users)
        m_users = list;
    dirty = true;
    Save();
}

bool TovraConvo::removeUserFromAllConvos(TovraUser *user)
{
    if (!user)
        return true;
    qDebug() << "removing user " << user->userName << " from all convos!";
    if (user->id != -1)
        runBound(QStringLiteral("DELETE from Tovra_ConvoUser where user = ?"), { user->id });
    return true;
}

bool TovraConvo::hasUser(const TovraUser *user) const
{
    return user && m_users.contains(const_cast<TovraUser *>(user));
}

TovraUser *TovraConvo::findUserByName(const QString &name) const
{
    for (TovraUser *user : m_users)
        if (user->getUserName() == name)
            return user;
    return nullptr;
}

QString TovraConvo::getUserNames() const
{
    QStringList names;
    for (TovraUser *user : m_users)
        names.append(user->getUserName());
    return names.join(QLatin1Char(','));
}

QString TovraConvo::findGroupWithMembers(const QList<TovraUser *> &users)
{
    TovraConvoList *list = ::getConvoList();
    const QList<TovraDBObject *> items = list->getItems(false);
    QString result;
    for (TovraDBObject *item : items) {
        auto *convo = static_cast<TovraConvo *>(item);
        if (!convo || convo->convoType != Group || convo->m_users.size() != users.size())
            continue;
        bool all = true;
        for (TovraUser *wanted : users) {
            const QString name = wanted ? wanted->getUserName() : QString();
            all = all && std::any_of(convo->m_users.cbegin(), convo->m_users.cend(), [&name](TovraUser *member) {
                      return member->getUserName() == name;
                  });
        }
        if (all) {
            result = convo->vGroupID;
            break;
        }
    }
    list->unlock();
    return result;
}

QList<TovraUser *> TovraConvo::getMemberUsers() const
{
    QList<TovraUser *> result;
    if (TovraUser *self = TovraUser::getSelfUser())
        result.append(self);
    for (TovraUser *user : m_users) {
        for (const TovraConvoMember *record : memberRecords)
            if (record->user == user->id)
                result.append(user);
    }
    return result;
}

QStringList TovraConvo::getMentionNames() const
{
    if (convoType == OneToOne)
        return {};
    QStringList names;
    for (TovraUser *user : getMemberUsers())
        names += user->mentionNames();
    std::sort(names.begin(), names.end());
    names.prepend(QStringLiteral("@all"));
    return names;
}

void TovraConvo::recomputeMasterOfRoom()
{
    masterOfRoom = selfUser && m_masters.contains(selfUser);
}

bool TovraConvo::addRoomMaster(TovraUser *user, bool announce)
{
    if (!user)
        return false;
    if (m_masters.contains(user)) {
        qDebug() << "user already a room master";
        return false;
    }
    qDebug() << "adding" << user->getUserName();
    m_masters.append(user);
    if (saveEnabled)
        runBound(QStringLiteral("INSERT OR IGNORE into Tovra_RoomMaster (master,room) VALUES (?,?)"), { user->id, id });
    recomputeMasterOfRoom();
    if (announce)
        getConvoList()->emitChangedItem(this);
    return true;
}

bool TovraConvo::removeRoomMaster(TovraUser *user, bool announce, bool removeFromList)
{
    if (!user || !m_masters.contains(user)) {
        qDebug() << "user not a room master";
        return false;
    }
    qDebug() << "removing convo master " << user->getUserName();
    if (removeFromList)
        m_masters.removeAll(user);
    runBound(QStringLiteral("DELETE from Tovra_RoomMaster where master = ? and room = ?"), { user->id, id });
    recomputeMasterOfRoom();
    if (announce)
        getConvoList()->emitChangedItem(this);
    return true;
}

void TovraConvo::setRoomMasters(const QList<TovraUser *> &list)
{
    for (TovraUser *user : list)
        if (user && !m_masters.contains(user))
            addRoomMaster(user, false);
    for (int i = 0; i < m_masters.size();) {
        TovraUser *master = m_masters.at(i);
        const QString masterId = master->userId();
        const bool kept = std::any_of(list.cbegin(), list.cend(), [&masterId](TovraUser *user) {
            return user && user->userId() == masterId;
        });
        if (kept) {
            ++i;
        } else {
            removeRoomMaster(master, false, false);
            m_masters.removeAt(i);
        }
    }
    recomputeMasterOfRoom();
    getConvoList()->emitChangedItem(this);
}

void TovraConvo::replaceMasters(const QList<TovraUser *> &list)
{
    // The rows follow the list exactly: a dropped moderator loses its row and the signed-in user's
    // moderator mark follows the new list.
    if (list != m_masters)
        m_masters = list;
    recomputeMasterOfRoom();
    if (selfUser && !masterOfRoom) {
        for (TovraUser *master : qAsConst(m_masters))
            masterOfRoom = masterOfRoom || (master && master->userIDHash == selfUser->userIDHash);
    }
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        saveRoomMasterRows(true);
    }
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
}

bool TovraConvo::isRoomMasterName(const QString &name) const
{
    for (TovraUser *master : m_masters)
        if (master->getUserName() == name)
            return true;
    return false;
}

QStringList TovraConvo::getRoomMasterIDs() const
{
    QStringList ids;
    for (TovraUser *master : m_masters)
        ids.append(master->userId());
    return ids;
}

TovraConvoMember *TovraConvo::findConvoUser(const TovraUser *user) const
{
    if (!user)
        return nullptr;
    const QString clearId = user->userId();
    for (TovraConvoMember *record : memberRecords)
        if (record->userId == clearId)
            return record;
    return nullptr;
}

bool TovraConvo::setUserSigningKey(TovraUser *user, const QByteArray &key)
{
    if (!user)
        return false;
    if (TovraConvoMember *record = findConvoUser(user)) {
        if (record->userSigningKey_ != key) {
            record->userSigningKey_ = key;
            record->dirty = true;
        }
    } else {
        memberRecords.append(new TovraConvoMember(user->id, user->userId(), key));
    }
    saveMemberRecords(false);
    return true;
}

bool TovraConvo::setUserSigningKeyByID(const QString &userIdClear, const QByteArray &key)
{
    for (TovraUser *user : qAsConst(m_users))
        if (user->userId() == userIdClear)
            return setUserSigningKey(user, key);
    return false;
}

bool TovraConvo::clearMemberSigningKey(TovraUser *user)
{
    TovraConvoMember *record = findConvoUser(user);
    if (!record)
        return false;
    // Cleared in place: the same row id and clear id, an empty key, written by the next save.
    record->userSigningKey_.clear();
    record->dirty = true;
    return true;
}

bool TovraConvo::isMemberKeyKnown(const TovraUser *user) const
{
    if (convoType != Room)
        return true;
    if (user && user == selfUser)
        return true;
    const TovraConvoMember *record = findConvoUser(user);
    return record && !record->userSigningKey_.isEmpty();
}

void TovraConvo::loadMemberKeys()
{
    if (convoType == Room || convoType == Group) {
        if (!saveEnabled)
            return;
        QList<QPair<QString, QByteArray>> rows;
        {
            QMutexLocker locker(&TovraDBAdapter::databaseMutex());
            QSqlQuery query(TovraDBAdapter::database());
            if (query.prepare(QStringLiteral(
                    "SELECT Tovra_User.userIDHash, Tovra_ConvoUser.userSigningKey from Tovra_User,Tovra_ConvoUser "
                    "where (Tovra_ConvoUser.user = Tovra_User._id) AND Tovra_ConvoUser.convo = ?"))) {
                query.addBindValue(id);
                if (query.exec())
                    while (query.next())
                        rows.append({ query.value(0).toString(), query.value(1).toByteArray() });
            }
        }
        for (const auto &row : qAsConst(rows)) {
            if (row.second.isEmpty())
                continue;
            if (TovraUser *user = TovraUser::findInList(row.first))
                setUserSigningKey(user, row.second);
        }
    } else if (convoType == OneToOne) {
        if (m_users.size() == 1 && m_users.first()->Verified == TovraUser::kVerified)
            guiVerificationState = 4;
    }
}

bool TovraConvo::saveMemberRecord(qint32 userRowId, const QByteArray &key)
{
    if (!saveEnabled)
        return true;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery select(TovraDBAdapter::database());
    if (!select.prepare(QStringLiteral("SELECT COUNT(*) FROM Tovra_ConvoUser WHERE convo = ? AND user = ?")))
        return false;
    select.addBindValue(id);
    select.addBindValue(userRowId);
    const bool exists = select.exec() && select.next() && select.value(0).toInt() > 0;
    select.finish();
    QSqlQuery write(TovraDBAdapter::database());
    if (!exists) {
        // An empty key stores NULL.
        if (!write.prepare(QStringLiteral("INSERT INTO Tovra_ConvoUser (user, convo, userSigningKey) VALUES (?,?,?)")))
            return false;
        write.addBindValue(userRowId);
        write.addBindValue(id);
        write.addBindValue(key.isEmpty() ? QVariant(QVariant::ByteArray) : QVariant(key));
        if (!write.exec()) {
            qDebug() << "Could not insert record into ConvoUser table!" << write.lastError().text();
            return false;
        }
        return true;
    }
    // An empty key leaves the stored key as it is.
    if (key.isEmpty())
        return true;
    if (!write.prepare(QStringLiteral("UPDATE Tovra_ConvoUser SET userSigningKey = ? WHERE convo = ? AND user = ?")))
        return false;
    write.addBindValue(key);
    write.addBindValue(id);
    write.addBindValue(userRowId);
    return write.exec();
}

bool TovraConvo::saveMemberRecords(bool all)
{
    for (TovraConvoMember *record : qAsConst(memberRecords)) {
        if (record->dirty || all) {
            if (saveMemberRecord(record->user, record->userSigningKey_))
                record->dirty = false;
        }
    }
    return true;
}

bool TovraConvo::saveMembers(bool deleteFirst, bool all)
{
    if (deleteFirst)
        runBound(QStringLiteral("DELETE from Tovra_ConvoUser where convo = ?"), { id });
    if (convoType == Room || convoType == Group)
        return saveMemberRecords(all);
    for (TovraUser *user : qAsConst(m_users))
        saveMemberRecord(user->id, user->signingKey());
    return true;
}

bool TovraConvo::saveRoomMasterRows(bool deleteFirst)
{
    if (convoType != Room && convoType != Group)
        return true;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    if (deleteFirst)
        runBound(QStringLiteral("DELETE from Tovra_RoomMaster where room = ?"), { id });
    for (TovraUser *master : qAsConst(m_masters))
        runBound(QStringLiteral("INSERT OR IGNORE into Tovra_RoomMaster (master,room) VALUES (?,?)"),
                 { master->id, id });
    return true;
}

} // namespace TovraCore
