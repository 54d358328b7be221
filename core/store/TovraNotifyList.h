#pragma once

#include "core/store/TovraDBObject.h"
#include "core/store/TovraRecursiveRWLock.h"
#include "core/store/TovraSearchResult.h"

#include <QHash>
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
// Callable from any thread; every signal is emitted while the lock is held, so queued receivers
// hear a record's announcements in the order of the list's changes. Only a listed record is
// announced as added or changed: a late change of a removed record never reaches a model. A
// record whose removal is announced once its addition or a change was, even when its notifications
// are off for the moment (a fold in progress), so that no row outlives its record.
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
    // Under the lock: keeps m_members in step with m_items.
    void listed(TovraDBObject *item);
    void unlisted(TovraDBObject *item);

    struct Member
    {
        int keys = 0; // how many keys hold it
        bool announced = false; // its addition or a change was announced
    };
    // The listed records, so that a change is checked without a scan.
    QHash<const TovraDBObject *, Member> m_members;
};
