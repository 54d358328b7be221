/*
 * Keeps a list of conversation ids in memory alongside the Tovra_Tombstone table. Lookups read
 * only the list. add and remove change the list first and touch the table only if the list
 * changed, with the mutex released before the statement runs.
 */
#include "core/control/TovraRoomTombstones.h"

#include "core/store/TovraBoundStatement.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QVariant>

namespace TovraCore {

void TovraRoomTombstones::add(const QString &vGroupID)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_ids.contains(vGroupID))
            return;
        m_ids.append(vGroupID);
    }
    // The ids come from other members' messages: bound, never spliced into the statement.
    TovraBoundStatement::run(
        QStringLiteral("INSERT OR REPLACE INTO Tovra_Tombstone(vgroupId, timestamp) VALUES (?, ?)"),
        { vGroupID, QDateTime::currentSecsSinceEpoch() }, "TOMBSTONE ADD");
}

void TovraRoomTombstones::remove(const QString &vGroupID)
{
    {
        QMutexLocker locker(&m_mutex);
        // An id that is not in the list leaves the table untouched, so a stored id can be removed
        // only after load has brought it in.
        if (m_ids.removeAll(vGroupID) == 0)
            return;
    }
    TovraBoundStatement::run(QStringLiteral("DELETE from Tovra_Tombstone where vgroupId = ?"),
        { vGroupID }, "TOMBSTONE REMOVE");
}

bool TovraRoomTombstones::contains(const QString &vGroupID) const
{
    QMutexLocker locker(&m_mutex);
    return m_ids.contains(vGroupID);
}

QStringList TovraRoomTombstones::ids() const
{
    QMutexLocker locker(&m_mutex);
    return m_ids;
}

void TovraRoomTombstones::load()
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_ids.isEmpty())
            return;
    }
    const QVariantList stored = TovraBoundStatement::firstColumn(
        QStringLiteral("SELECT vgroupId FROM Tovra_Tombstone"), {}, "TOMBSTONE LOAD");
    QMutexLocker locker(&m_mutex);
    // The mutex was free during the query, so an id added meanwhile can be in both places; the
    // check keeps it single.
    for (const QVariant &value : stored) {
        const QString vGroupID = value.toString();
        if (!m_ids.contains(vGroupID))
            m_ids.append(vGroupID);
    }
}

void TovraRoomTombstones::reload()
{
    {
        QMutexLocker locker(&m_mutex);
        // load returns early on a filled list, so the previous ids have to go first.
        m_ids.clear();
    }
    load();
}

} // namespace TovraCore
