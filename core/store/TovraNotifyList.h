#pragma once

#include "core/store/TovraDBObject.h"
#include "core/store/TovraRecursiveRWLock.h"
#include "core/store/TovraSearchResult.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
Q_DECLARE_METATYPE(TovraDBObject *)

// A keyed, lock-guarded list of live records that announces additions, removals and changes. It
// never owns its items: whoever removes one decides its fate. Items are held as TovraDBObject, the
// base of every record; the user, conversation and message lists hold their record types under it.
// Callable from any thread; addedItem and deletedItem are emitted while the write lock is held.
class TovraNotifyList : public QObject
{
    Q_OBJECT
public:
    TovraNotifyList();
    ~TovraNotifyList() override;

    void addItem(const QString &key, TovraDBObject *item);
    TovraDBObject *removeItem(const QString &key);
    void renameItem(const QString &oldKey, const QString &newKey);
    TovraDBObject *findItem(const QString &key);
    QStringList getKeys();
    // With unlock false the write lock stays held until the caller calls unlock().
    QList<TovraDBObject *> getItems(bool unlock);
    void unlock();
    void clear();
    int count();

    void emitAddedItem(TovraDBObject *item);
    void emitChangedItem(TovraDBObject *item);
    void emitSearchItems(const TovraSearchResultMap &sortedResults);

    // Registers the meta types the signals carry across threads; safe to call more than once.
    static void registerTypes();

signals:
    void addedItem(TovraDBObject *item);
    void deletedItem(TovraDBObject *item);
    void changedItem(TovraDBObject *item);
    void searchItems(QMap<QString, TovraSearchResult *> sortedResults);

protected:
    TovraRecursiveRWLock m_lock;
    QMap<QString, TovraDBObject *> m_items;

private:
    static bool announces(const TovraDBObject *item);
};
