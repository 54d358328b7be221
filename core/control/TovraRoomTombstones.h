#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace TovraCore {

// The tombstones of rooms and groups this account left or saw deleted, kept so that late messages
// do not bring such a room back: a list in memory and its rows in Tovra_Tombstone. Any thread: the
// list is changed from the GUI thread and the commit worker and read by the dispatcher's check, so
// it is guarded by a mutex of its own (never held while the database is written).
class TovraRoomTombstones
{
public:
    void add(const QString &vGroupID);
    void remove(const QString &vGroupID);
    bool contains(const QString &vGroupID) const;
    QStringList ids() const;
    // Fills the list from the table when it is empty; run once the database is open.
    void load();
    // At sign-in: the list becomes the signed-in account's table.
    void reload();

private:
    mutable QMutex m_mutex;
    QStringList m_ids;
};

} // namespace TovraCore
