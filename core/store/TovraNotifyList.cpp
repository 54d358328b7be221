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
    qRegisterMetaType<TovraSearchResultMap>("QMap<QString,TovraSearchResult*>");
}

bool TovraNotifyList::announces(const TovraDBObject *item)
{
    return item && item->notifyEnabled;
}

void TovraNotifyList::addItem(const QString &key, TovraDBObject *item)
{
    TovraWriteLocker locker(&m_lock);
    m_items.insert(key, item);
    if (announces(item))
        emit addedItem(item);
}

TovraDBObject *TovraNotifyList::removeItem(const QString &key)
{
    TovraWriteLocker locker(&m_lock);
    TovraDBObject *item = m_items.take(key);
    if (announces(item))
        emit deletedItem(item);
    return item;
}

void TovraNotifyList::renameItem(const QString &oldKey, const QString &newKey)
{
    TovraWriteLocker locker(&m_lock);
    auto it = m_items.find(oldKey);
    if (it == m_items.end())
        return;
    TovraDBObject *item = it.value();
    m_items.erase(it);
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
    m_items.clear();
}

int TovraNotifyList::count()
{
    // Read under the lock so that a reader never sees the map halfway through a change.
    TovraReadLocker locker(&m_lock);
    return m_items.size();
}

void TovraNotifyList::emitAddedItem(TovraDBObject *item)
{
    if (announces(item))
        emit addedItem(item);
}

void TovraNotifyList::emitChangedItem(TovraDBObject *item)
{
    if (announces(item))
        emit changedItem(item);
}

void TovraNotifyList::emitSearchItems(const TovraSearchResultMap &sortedResults)
{
    emit searchItems(TovraSearchResultMap(sortedResults));
}
