/*
 * Keeps a flat list of user items and serves their fields to views by role. Three hashes beside
 * the list map a user name, a local user and an item to their rows, and every insertion, removal
 * or in-place change has to update list and hashes together. Look-ups pick a bucket from a hash
 * and then the item with the lowest row in it. Changes to the rows run between the begin and end
 * calls of the base class, with the count signal sent after them.
 */
#include "ui/models/UserListModel.h"

#include "core/model/TovraUser.h"
#include "ui/TovraUiLog.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/UserItem.h"

#include <QDebug>
#include <QImage>
#include <QQmlEngine>

using TovraCore::TovraUser;

UserListModel::UserListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

UserListModel::~UserListModel()
{
    // deleteLater leaves the deletion to the event loop, so code further up the stack that still
    // holds an item can finish with it.
    for (UserItem *item : qAsConst(m_items))
        item->deleteLater();
}

int UserListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows under a row would make views and proxies walk a tree.
    return parent.isValid() ? 0 : m_items.size();
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    // An index from before a removal can point past the end, so the row is checked against the
    // present size and answered with an invalid variant.
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_items.size())
        return QVariant();
    const UserItem *item = m_items.at(row);
    switch (role) {
    case FirstNameRole:
        return item->firstName();
    case MiddleNameRole:
        return item->middleName();
    case LastNameRole:
        return item->lastName();
    case FullNameRole:
        return item->fullName();
    case UserNameRole:
        return item->userName();
    case DisplayNameRole:
        return item->displayName();
    case HashKeyRole:
        return item->hashKey();
    case SortKeyRole:
        return item->sortKey();
    case SectionRole:
        return item->section();
    case IsRoomParticipantRole:
        return item->participantOfCurrentRoom();
    case IsRoomMasterRole:
        return item->masterOfCurrentRoom();
    case ProfilePicRole:
        return item->profilePic();
    case VerificationStatusRole:
        return item->verificationStatus();
    case InNetworkRole:
        return item->inNetwork();
    case IsFavoriteRole:
        return item->isFavorite();
    case IsBlockedRole:
        return item->isBlocked();
    case IsRecentRole:
        return item->isRecent();
    case IsNewRole:
        return item->isNew();
    case IsSearchResultRole:
        return item->isSearchResult();
    case IsServerContactRole:
        return item->isServerContact();
    case TimeLastActiveRole:
        return item->timeLastActive();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> UserListModel::roleNames() const
{
    // QML delegates address the fields by these names. A new role needs an entry here as well as a
    // case in data(), or one of the two sides will not know it.
    return {
        { FirstNameRole, "firstName" },
        { MiddleNameRole, "middleName" },
        { LastNameRole, "lastName" },
        { FullNameRole, "fullName" },
        { UserNameRole, "userName" },
        { DisplayNameRole, "displayName" },
        { HashKeyRole, "hashKey" },
        { SortKeyRole, "sortKey" },
        { SectionRole, "section" },
        { IsRoomParticipantRole, "isRoomParticipant" },
        { IsRoomMasterRole, "isRoomMaster" },
        { ProfilePicRole, "profilePic" },
        { VerificationStatusRole, "verificationStatus" },
        { InNetworkRole, "inNetwork" },
        { IsFavoriteRole, "isFavorite" },
        { IsBlockedRole, "isBlocked" },
        { IsRecentRole, "isRecent" },
        { IsNewRole, "isNew" },
        { IsSearchResultRole, "isSearchResult" },
        { IsServerContactRole, "isServerContact" },
        { TimeLastActiveRole, "timeLastActive" },
    };
}

void UserListModel::setImageProvider(TovraImageProvider *pictures)
{
    if (m_pictures == pictures)
        return;
    // Set before the loop because storePicture reads the member: the pictures must go into the new
    // store, and with null nothing is stored.
    m_pictures = pictures;
    int first = -1;
    int last = -1;
    for (int row = 0; row < m_items.size(); ++row) {
        UserItem *item = m_items.at(row);
        // The picture address is compared before and after the switch, so a row whose address
        // stays the same announces nothing.
        const QString before = item->profilePic();
        item->setImageProvider(pictures);
        if (item->localUser())
            storePicture(item);
        if (item->profilePic() == before)
            continue;
        // The item's own signal serves those bound to the item itself; dataChanged below serves
        // the views.
        emit item->itemChanged();
        if (first < 0)
            first = row;
        last = row;
    }
    // One signal spans the first to the last changed row. If rows 2 and 5 changed, it covers 2 to
    // 5, including the unchanged 3 and 4, which costs a view no more than an extra read.
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, 0), { ProfilePicRole });
}

void UserListModel::storePicture(const UserItem *item)
{
    QString id;
    QImage picture;
    if (m_pictures && item->profileImage(&id, &picture))
        m_pictures->addImage(id, picture);
}

int UserListModel::rowOf(const UserItem *item) const
{
    return m_rowOf.value(item, -1);
}

UserItem *UserListModel::firstItemOf(const QList<UserItem *> &items) const
{
    // A bucket is in the order of indexing, not of rows: reindexItem appends, so a bucket can hold
    // row 4 before row 0. Hence the scan for the lowest row. An empty bucket gives null.
    UserItem *first = nullptr;
    int firstRow = -1;
    for (UserItem *item : items) {
        const int row = m_rowOf.value(item, -1);
        if (row >= 0 && (firstRow < 0 || row < firstRow)) {
            first = item;
            firstRow = row;
        }
    }
    return first;
}

int UserListModel::firstRowOfName(const QString &username) const
{
    // When nothing matches, firstItemOf gives null, and since null is never a key of m_rowOf,
    // rowOf turns it into -1.
    return rowOf(firstItemOf(m_byName.value(username)));
}

int UserListModel::firstRowOfUser(const TovraUser *user) const
{
    // A null user finds nothing, because indexItem files no item under a null user.
    return rowOf(firstItemOf(m_byUser.value(user)));
}

QObject *UserListModel::findItem(const QString &username) const
{
    UserItem *item = firstItemOf(m_byName.value(username));
    // Without a parent QML would take a returned object for its own and collect it.
    if (item)
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

TovraUser *UserListModel::findUser(const QString &username) const
{
    UserItem *item = firstItemOf(m_byName.value(username));
    // Just the first matching row counts: if it has no local user the answer is null, even when a
    // later row of that name has one.
    return item ? item->localUser() : nullptr;
}

QString UserListModel::getDisplayNameFromUserId(const QString &userId) const
{
    UserItem *item = firstItemOf(m_byName.value(userId));
    if (!item || !item->localUser())
        return QString();
    TovraUser *user = item->localUser();
    // An empty string means that there is no such row or no local user; a known user without a
    // display name is answered with the user name.
    const QString name = user->getDisplayName(false);
    return name.isEmpty() ? user->getUserName() : name;
}

QString UserListModel::getFirstNameFromUserId(const QString &userId) const
{
    UserItem *item = firstItemOf(m_byName.value(userId));
    if (!item || !item->localUser())
        return QString();
    TovraUser *user = item->localUser();
    return user->firstName.isEmpty() ? user->getUserName() : user->firstName;
}

bool UserListModel::addItem(UserItem *item)
{
    // The item belongs to the model from this call on, also when it is turned down for its missing
    // name, so a caller must not use it after false.
    if (!item)
        return false;
    if (item->localUser()) {
        if (item->userName().isEmpty()) {
            qCDebug(lcUi) << "error, trying to add user with no userID";
            item->deleteLater();
            return false;
        }
        storePicture(item);
    }
    // Search rows too: one may become a known user's row.
    item->setImageProvider(m_pictures);
    // The new row is the present size: with 3 items it is row 3. List and hashes are both filled
    // before endInsertRows, since views and proxies may read the row or look it up as soon as that
    // call signals them.
    const int row = m_items.size();
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(item);
    m_rowOf.insert(item, row);
    indexItem(item);
    endInsertRows();
    emit signalCountChanged();
    return true;
}

void UserListModel::removeItemAt(int row)
{
    if (row < 0 || row >= m_items.size() || !m_items.at(row))
        return;
    UserItem *item = m_items.at(row);
    if (item->localUser() || !item->searchEntry())
        qCDebug(lcUi) << "removing user directory entry " << row;
    beginRemoveRows(QModelIndex(), row, row);
    // The item leaves the hashes under its current name and user, so these must match what it was
    // last indexed with; reindexItem sees to that after a change.
    dropFromIndex(item, item->userName(), item->localUser());
    m_rowOf.remove(item);
    m_items.removeAt(row);
    // The rows behind the gap move up by one. With A, B, C at 0, 1, 2 and row 1 removed, C now
    // sits at 1 and its entry in m_rowOf must say so.
    renumberFrom(row);
    endRemoveRows();
    item->deleteLater();
    emit signalCountChanged();
}

void UserListModel::removeAll()
{
    // With no items the last row below would be -1, which is not a valid range to remove.
    if (m_items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
    for (UserItem *item : qAsConst(m_items))
        item->deleteLater();
    m_items.clear();
    m_byName.clear();
    m_byUser.clear();
    m_rowOf.clear();
    endRemoveRows();
    emit signalCountChanged();
}

void UserListModel::announceRow(int row, const QVector<int> &roles)
{
    // Rows outside the list are ignored, so the -1 of a failed look-up can be passed straight in.
    if (row < 0 || row >= m_items.size())
        return;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, roles);
}

void UserListModel::reindexItem(UserItem *item, const QString &oldName, TovraUser *oldUser)
{
    // Call this after the item has changed: the old values find the buckets it is still in, and
    // indexItem reads the new ones from the item. The row stays the same, so m_rowOf needs no
    // update.
    dropFromIndex(item, oldName, oldUser);
    indexItem(item);
}

void UserListModel::indexItem(UserItem *item)
{
    // Items that share a name, or a user, share a bucket; operator[] creates it for the first one.
    m_byName[item->userName()].append(item);
    if (item->localUser())
        m_byUser[item->localUser()].append(item);
}

void UserListModel::dropFromIndex(UserItem *item, const QString &name, const TovraUser *user)
{
    auto named = m_byName.find(name);
    if (named != m_byName.end()) {
        named->removeOne(item);
        // Empty buckets are erased, or the hash would keep a key for each name that was ever in
        // the list.
        if (named->isEmpty())
            m_byName.erase(named);
    }
    auto owned = m_byUser.find(user);
    if (user && owned != m_byUser.end()) {
        owned->removeOne(item);
        if (owned->isEmpty())
            m_byUser.erase(owned);
    }
}

void UserListModel::renumberFrom(int row)
{
    // insert overwrites the old row number of an item, so no entry has to be removed first.
    for (int i = row; i < m_items.size(); ++i)
        m_rowOf.insert(m_items.at(i), i);
}
