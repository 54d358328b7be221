/*
 * Passes a user directory through unchanged except for one role, which it answers from the
 * associated member model. Changes in that model come back as signals, which are turned into
 * dataChanged for the matching rows or for the whole list, so views re-read the membership roles
 * without a reset.
 */
#include "ui/models/DirectoryModelWithMembershipInfo.h"

#include "ui/models/ConvoMembersEditHelperModel.h"
#include "ui/models/UserListModel.h"

namespace {

// Naming the roles in dataChanged lets views refresh just these instead of all the data of a row.
const QVector<int> kMembershipRoles
    = { UserListModel::IsRoomParticipantRole, UserListModel::IsRoomMasterRole };

} // namespace

DirectoryModelWithMembershipInfo::DirectoryModelWithMembershipInfo(
    QObject *parent, QAbstractItemModel *directory)
    : QIdentityProxyModel(parent)
{
    if (directory)
        setSourceModel(directory);
}

QVariant DirectoryModelWithMembershipInfo::data(const QModelIndex &index, int role) const
{
    if (!sourceModel() || !index.isValid())
        return QVariant();
    const QModelIndex source = mapToSource(index);
    // The association is a QPointer, so once the member model is destroyed this test fails and the
    // role falls through to the directory's own answer, as for every other role.
    if (role == UserListModel::IsRoomParticipantRole && m_associated)
        return m_associated->contains(source.data(UserListModel::HashKeyRole).toString());
    return source.data(role);
}

void DirectoryModelWithMembershipInfo::setAssociatedModel(ConvoMembersEditHelperModel *model)
{
    if (model == m_associated)
        return;
    // The old model's edits must no longer reach this picker.
    if (m_associated)
        disconnect(m_associated, nullptr, this, nullptr);
    m_associated = model;
    if (model) {
        connect(model, &ConvoMembersEditHelperModel::memberAdded, this,
            &DirectoryModelWithMembershipInfo::handleMembershipChanged);
        connect(model, &ConvoMembersEditHelperModel::memberRemoved, this,
            &DirectoryModelWithMembershipInfo::handleMembershipChanged);
        connect(model, &ConvoMembersEditHelperModel::masterToggled, this,
            &DirectoryModelWithMembershipInfo::handleMembershipChanged);
        connect(model, &ConvoMembersEditHelperModel::invalidated, this,
            &DirectoryModelWithMembershipInfo::handleMembershipInvalidated);
    }
    // Every row's isRoomParticipant now comes from another set.
    handleMembershipInvalidated();
    emit associatedModelChanged();
}

// The member model reports a hash, not a row, so the rows are scanned. The scan goes on after a
// match, so a user listed twice is refreshed in both places.
void DirectoryModelWithMembershipInfo::handleMembershipChanged(QString hash)
{
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (index(row, 0).data(UserListModel::HashKeyRole).toString() == hash)
            announceMembership(row, row);
    }
}

void DirectoryModelWithMembershipInfo::handleMembershipInvalidated()
{
    announceMembership(0, rowCount() - 1);
}

void DirectoryModelWithMembershipInfo::announceMembership(int first, int last)
{
    // An empty directory gives the range 0 to -1 and stops here, as there are no rows to build
    // indexes for.
    if (first < 0 || last < first)
        return;
    emit dataChanged(index(first, 0), index(last, 0), kMembershipRoles);
}
