/*
 * Keeps unblocking choices apart from the users until they are applied. Toggling a row only
 * changes m_pending, from which data() derives isBlocked; unblockPendingUsers() then writes the
 * choices to the users and empties the set. The source's own isBlocked value is not consulted, so
 * the source is expected to list blocked users.
 */
#include "ui/models/BlockedUsersViewModel.h"

#include "core/model/TovraUser.h"
#include "ui/TovraUiLog.h"
#include "ui/models/UserListModel.h"

using TovraCore::TovraUser;

BlockedUsersViewModel::BlockedUsersViewModel(QObject *parent)
    : QIdentityProxyModel(parent)
{ }

QVariant BlockedUsersViewModel::data(const QModelIndex &index, int role) const
{
    if (!sourceModel() || !index.isValid())
        return QVariant();
    if (role == UserListModel::IsBlockedRole) {
        const QString hash
            = QIdentityProxyModel::data(index, UserListModel::HashKeyRole).toString();
        return !m_pending.contains(hash);
    }
    return QIdentityProxyModel::data(index, role);
}

void BlockedUsersViewModel::reset()
{
    m_pending.clear();
    resetModel();
}

void BlockedUsersViewModel::toggleBlockedUser(const QString &hash)
{
    // remove() returns false if the hash was not pending, so a second toggle takes the first one
    // back.
    if (!m_pending.remove(hash))
        m_pending.insert(hash);
    if (!sourceModel())
        return;
    // Only the toggled user's rows change; the others keep their state.
    const QVector<int> roles { UserListModel::IsBlockedRole };
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex at = index(row, 0);
        if (QIdentityProxyModel::data(at, UserListModel::HashKeyRole).toString() == hash)
            emit dataChanged(at, at, roles);
    }
}

void BlockedUsersViewModel::unblockPendingUsers()
{
    TovraUser *self = TovraUser::getSelfUser();
    const QString ownId = self ? self->userId() : QString();
    for (const QString &hash : qAsConst(m_pending)) {
        // The signed-in user's own record is no contact of the drawer's to unblock.
        if (!ownId.isEmpty() && hash == ownId)
            continue;
        if (TovraUser *user = TovraUser::findByUserID(hash))
            user->setBlocked(false);
        else
            qCDebug(lcUi, "blocked users: no user to unblock");
    }
    m_pending.clear();
    resetModel();
}

void BlockedUsersViewModel::resetModel()
{
    // Makes attached views read all rows again, since any of them may have been pending; the
    // source model is not touched.
    beginResetModel();
    endResetModel();
}
