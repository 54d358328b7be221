/*
 * Keeps two structures in step under one lock: the map from key to record, and for each listed
 * record the number of its keys and whether it was announced. Adding and removing change both
 * first and emit afterwards, still inside the lock, which a directly connected receiver can take
 * again because it is recursive. emitAddedItem() and emitChangedItem() look the pointer up before
 * reading through it, so a record that has left the list is not touched.
 */
#include "core/store/TovraNotifyList.h"

#include "core/store/TovraDBObject.h"

TovraNotifyList::TovraNotifyList()
{
    registerTypes();
}

TovraNotifyList::~TovraNotifyList() = default;

void TovraNotifyList::registerTypes()
{
    qRegisterMetaType<TovraDBObject *>("TovraDBObject*");
    qRegisterMetaType<TovraSearchResultMap>("TovraSearchResultMap");
    // Queued connections look a type up by its name as text, so the spelling used in the
    // searchItems signal is registered besides the alias.
    qRegisterMetaType<TovraSearchResultMap>("QMap<QString,TovraSearchResult*>");
}

bool TovraNotifyList::announces(const TovraDBObject *item)
{
    return item && item->notifyEnabled;
}

void TovraNotifyList::listed(TovraDBObject *item)
{
    if (item)
        ++m_members[item].keys;
}

// A record held under two keys goes from 2 to 1 and stays a member; the next call brings it to 0
// and drops it together with its announced flag.
void TovraNotifyList::unlisted(TovraDBObject *item)
{
    const auto it = item ? m_members.find(item) : m_members.end();
    if (it != m_members.end() && --it->keys <= 0)
        m_members.erase(it);
}

void TovraNotifyList::addItem(const QString &key, TovraDBObject *item)
{
    TovraWriteLocker locker(&m_lock);
    // The record being replaced gives up its key first. Adding the same record again under its key
    // thus ends at the same count, not one higher.
    const auto old = m_items.constFind(key);
    if (old != m_items.constEnd())
        unlisted(old.value());
    m_items.insert(key, item);
    listed(item);
    if (announces(item)) {
        m_members[item].announced = true;
        emit addedItem(item);
    }
}

TovraDBObject *TovraNotifyList::removeItem(const QString &key)
{
    TovraWriteLocker locker(&m_lock);
    const auto it = m_items.find(key);
    if (it == m_items.end())
        return nullptr;
    TovraDBObject *item = it.value();
    m_items.erase(it);
    // Read before unlisted(), which may erase the entry that holds the flag.
    const bool wasAnnounced = item && m_members.value(item).announced;
    unlisted(item);
    // A fold turns a record's notifications off while it works on it; a removal meanwhile must
    // still take the row a model shows for it.
    if (announces(item) || wasAnnounced)
        emit deletedItem(item);
    return item;
}

void TovraNotifyList::renameItem(const QString &oldKey, const QString &newKey)
{
    TovraWriteLocker locker(&m_lock);
    auto it = m_items.find(oldKey);
    if (it == m_items.end())
        return;
    // The moved record loses one key and gains one, so its member entry stays as it is, announced
    // flag included.
    TovraDBObject *item = it.value();
    m_items.erase(it);
    const auto replaced = m_items.constFind(newKey);
    if (replaced != m_items.constEnd())
        unlisted(replaced.value());
    m_items.insert(newKey, item);
}

TovraDBObject *TovraNotifyList::findItem(const QString &key)
{
    TovraReadLocker locker(&m_lock);
    return m_items.value(key, nullptr);
}

QStringList TovraNotifyList::getKeys()
{
    TovraReadLocker locker(&m_lock);
    QStringList keys;
    keys.reserve(m_items.size());
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        keys.append(it.key());
    return keys;
}

QList<TovraDBObject *> TovraNotifyList::getItems(bool unlock)
{
    // Locked by hand, not with a locker, because with unlock false the lock has to outlive this
    // call. The same thread must then call unlock().
    m_lock.lockForWrite();
    QList<TovraDBObject *> items;
    items.reserve(m_items.size());
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        items.append(it.value());
    if (unlock)
        m_lock.unlock();
    return items;
}

void TovraNotifyList::unlock()
{
    m_lock.unlock();
}

void TovraNotifyList::clear()
{
    TovraWriteLocker locker(&m_lock);
    // No deletedItem is emitted for the dropped records.
    m_items.clear();
    m_members.clear();
}

int TovraNotifyList::count()
{
    // Read under the lock so that a reader never sees the map halfway through a change.
    TovraReadLocker locker(&m_lock);
    return m_items.size();
}

void TovraNotifyList::emitAddedItem(TovraDBObject *item)
{
    TovraWriteLocker locker(&m_lock);
    const auto member = item ? m_members.find(item) : m_members.end();
    if (member == m_members.end() || !announces(item))
        return;
    // Set before the emit, since a receiver that changes the list could invalidate this iterator.
    member->announced = true;
    emit addedItem(item);
}

void TovraNotifyList::emitChangedItem(TovraDBObject *item)
{
    // Checked and emitted under the lock: a change either reaches the receivers before the
    // record's removal or not at all.
    TovraWriteLocker locker(&m_lock);
    const auto member = item ? m_members.find(item) : m_members.end();
    if (member == m_members.end() || !announces(item))
        return;
    member->announced = true;
    emit changedItem(item);
}

void TovraNotifyList::emitSearchItems(const TovraSearchResultMap &sortedResults)
{
    emit searchItems(TovraSearchResultMap(sortedResults));
}
