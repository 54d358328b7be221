#pragma once

#include "core/store/TovraDBObject.h"

#include <QByteArray>
#include <QString>

namespace TovraCore {

class TovraUser;

// One device ("app") of a user: a row of Tovra_App, keyed by appIDHash in the global device list,
// which is its only owner. Callable from any thread; database work holds the database mutex.
class TovraApp : public TovraDBObject
{
public:
    // Loads the row with that _id unless id is -1.
    TovraApp(qint32 id, TovraUser *owner);
    ~TovraApp() override;

    // Inserts or updates the row; true when it inserted. A failed write reports false and leaves
    // the record dirty (and unstored when it was new).
    bool Save() override;
    void emptyHook() override { }

    static qint32 findRowId(const QString &appIDHash);
    // Removes the device from the device list, deletes its row and marks it deleted; the object
    // stays alive (it is handed to the delayed reaping).
    void deleteFromDatabase();
    // Merges the other device's key fields and verified value into this one and saves it.
    void updateFrom(const TovraApp *other);
    bool isValid() const { return !appIDHash.isEmpty() && !appIDSec.isEmpty(); }
    // appIDSec decrypted with the active session.
    QString getAppID() const;
    void dumpInfo(const QString &prefix) const;

    TovraUser *owner = nullptr;
    QString appIDHash;
    QByteArray appIDSec;
    QByteArray pubKey;
    QByteArray pubKey2;
    QByteArray transientData1;
    QByteArray transientData2;
    QByteArray transientData3;
    QByteArray transientData4;
    QByteArray ecSigningKeySig;
    qint32 verified = 0;
};

} // namespace TovraCore

// The device with that hash from the device list, else from the database, else a new stored device;
// null only for an empty hash. Atomic: two threads asking for a new hash get one device and one
// row.
TovraCore::TovraApp *getAppWithIDHash(const QString &appIDHash, TovraCore::TovraUser *owner);
// Finds or creates the device and merges the values into it (keys and signature only while empty;
// an empty transient value never clears a known one), then saves it.
TovraCore::TovraApp *getTovraApp(const QString &appIDHash, const QByteArray &appIDSec,
    const QByteArray &pubKey, const QByteArray &pubKey2, const QByteArray &transientData1,
    const QByteArray &transientData2, const QByteArray &transientData3,
    const QByteArray &transientData4, const QByteArray &ecSigningKeySig, qint32 verified,
    TovraCore::TovraUser *owner);
