/*
 * Maps a list row to a record id by stepping through the keyed items under the read lock; other
 * roles and bad rows give an invalid value.
 */
#include "core/store/TovraUserList.h"

#include "core/store/TovraDBObject.h"

#include <iterator>

QHash<int, QByteArray> TovraUserList::roleNames() const
{
    return { { kUserIdRole, "userId" }, { kUserNameRole, "userName" } };
}

QVariant TovraUserList::data(const QModelIndex &index, int role)
{
    TovraReadLocker locker(&m_lock);
    const int row = index.row();
    if (row < 0 || row >= m_items.size() || role != kUserIdRole)
        return {};
    const TovraDBObject *item = std::next(m_items.cbegin(), row).value();
    if (!item)
        return {};
    return item->id;
}
