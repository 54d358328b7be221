#pragma once

#include <QtGlobal>

// Base of every record stored in the encrypted database. Not a QObject. Records that other threads
// may still hold are given up through reap(), which deletes them at least 60 s later.
class TovraDBObject
{
public:
    TovraDBObject() = default;
    TovraDBObject(const TovraDBObject &) = delete;
    TovraDBObject &operator=(const TovraDBObject &) = delete;
    virtual ~TovraDBObject();

    // The needs-saving check every record's Save calls first: not deleted, and never stored or
    // dirty.
    virtual bool Save();
    virtual void emptyHook() = 0;

    // Hands this object to the delayed reaping; callable from any thread. Do not use it afterwards
    // except through pointers that are dropped within 60 s.
    void reap();

    bool dirty = false;
    bool saveEnabled = true;
    bool notifyEnabled = true;
    qint32 id = -1;
    bool deleted = false;
    qint64 reapTime = 0;

    // Number of objects waiting to be reaped.
    static int pendingReapCount();
};
