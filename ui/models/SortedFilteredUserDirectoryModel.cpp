/*
 * Decides which rows of the source list are shown and in what order. Each setter returns early on
 * an unchanged value; otherwise it stores the value, has the rows filtered again and only then
 * emits its signal, so a listener finds the rows already updated. filterAcceptsRow combines the
 * text, self and directory tests from the stored values, and lessThan supplies the order.
 */
#include "ui/models/SortedFilteredUserDirectoryModel.h"

#include "ui/models/UserListModel.h"

SortedFilteredUserDirectoryModel::SortedFilteredUserDirectoryModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The proxy keeps source order until sort() is called once; without this call lessThan would
    // go unused.
    sort(0, Qt::AscendingOrder);
}

void SortedFilteredUserDirectoryModel::setQuery(const QString &query)
{
    const QString lowered = query.toLower();
    // Compared after lowering: "Ann" followed by "ANN" is no change and emits nothing.
    if (lowered == m_query)
        return;
    m_query = lowered;
    invalidateFilter();
    emit queryChanged();
}

void SortedFilteredUserDirectoryModel::setDirType(int dirType)
{
    if (dirType == m_dirType)
        return;
    m_dirType = dirType;
    invalidateFilter();
    emit dirTypeChanged();
}

void SortedFilteredUserDirectoryModel::setFilterSelf(bool filterSelf)
{
    if (filterSelf == m_filterSelf)
        return;
    m_filterSelf = filterSelf;
    invalidateFilter();
    emit filterSelfChanged();
}

void SortedFilteredUserDirectoryModel::setUsername(const QString &username)
{
    if (username == m_username)
        return;
    m_username = username;
    invalidateFilter();
    emit usernameChanged();
}

bool SortedFilteredUserDirectoryModel::filterAcceptsRow(
    int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    const QModelIndex at = source->index(sourceRow, 0, sourceParent);
    if (!at.isValid())
        return false;
    const auto flag = [&at](int role) { return at.data(role).toBool(); };
    const QString name = at.data(UserListModel::UserNameRole).toString().toLower();
    const bool searchResult = flag(UserListModel::IsSearchResultRole);
    // A server contact shows only when flagged as a search result; the typed text is not tried on
    // it. For other rows an empty query matches, since any string contains the empty one.
    bool match;
    if (flag(UserListModel::IsServerContactRole))
        match = searchResult;
    else
        match = searchResult
            || (at.data(UserListModel::DisplayNameRole).toString() + name)
                   .toLower()
                   .contains(m_query, Qt::CaseSensitive);
    if (m_filterSelf && name == m_username)
        match = false;
    const bool blocked = flag(UserListModel::IsBlockedRole);
    switch (m_dirType) {
    case ALL:
        return match && !blocked;
    case FAVORITES:
        return match && flag(UserListModel::IsFavoriteRole) && !blocked;
    case RECENTS:
        return match && (flag(UserListModel::IsNewRole) || flag(UserListModel::IsRecentRole))
            && !blocked;
    case BLOCKED:
        return match && blocked;
    // NOT_SET lands here too, so blocked and unblocked matches both show.
    default:
        return match;
    }
}

bool SortedFilteredUserDirectoryModel::lessThan(
    const QModelIndex &left, const QModelIndex &right) const
{
    // Greater counts as less here: under the ascending sort, activity 200 comes before 100.
    if (m_dirType == RECENTS)
        return left.data(UserListModel::TimeLastActiveRole).toLongLong()
            > right.data(UserListModel::TimeLastActiveRole).toLongLong();
    return left.data(UserListModel::SortKeyRole).toString()
        < right.data(UserListModel::SortKeyRole).toString();
}
