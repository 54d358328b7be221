#pragma once

#include "core/store/TovraDBObject.h"

#include <QByteArray>
#include <QList>

namespace TovraCore {

class TovraAccount;

// One message key pair of this device: a row of Tovra_KeyPair. The table has no _id, so a stored
// record's id is its identifier (-1 until stored). Callable from any thread; every statement holds
// the database mutex. The private half is never written to a diagnostic.
class TovraKeyPair : public TovraDBObject
{
public:
    // An ordinary key pair expires this long after its first use; a replaced fallback key pair
    // this long after its replacement was uploaded.
    static constexpr qint32 kUsedLifetime = 604800;
    static constexpr qint32 kRetiredLifetime = 2592000;

    TovraKeyPair(bool dnd, qint32 expireTime, qint32 identifier, const QByteArray &privateKey,
        const QByteArray &publicKey, qint32 timestamp);
    ~TovraKeyPair() override;

    // Inserts (id -1) or updates the first row of the identifier. True when it inserted a row; a
    // failed insert reports false and leaves id -1, a failed write leaves the record dirty.
    bool save();
    bool Save() override { return save(); }
    void emptyHook() override { }

    // The key pair has unlocked a message: raises the account's highE, flags a new fallback key
    // pair on the first use of the fallback one, and starts an ordinary pair's expiry.
    void markUsed();
    // Gives a fallback key pair its expiry (it is never deleted by the expiry pass).
    void retire();

    // Every stored key pair of the identifier, oldest timestamp first, with all its columns; the
    // caller owns them. None found sets fallbackKeyNeeded.
    static QList<TovraKeyPair *> keysWithIdentifier(qint32 identifier);
    // The current fallback key pair (owned by the caller) after removing older rows of its
    // identifier; null when there is none.
    static TovraKeyPair *newestFallbackKey();
    static qint32 highestIdentifier();
    static int storedCount();
    // Schedules the expiry of consumed ordinary key pairs and deletes the expired ones; does
    // nothing without an app clock.
    static void markKeysForExpiration();
    // Row count and the fallback key pairs' public columns.
    static void dumpKeyTable();

    // Process-wide: the next request for keys also asks for a new fallback key pair.
    static bool fallbackKeyNeeded();
    static void setFallbackKeyNeeded(bool needed);

    // The signed-in account whose highE markUsed raises and markKeysForExpiration reads; installed
    // by the session layer (null: no account).

    bool dnd = false;
    qint32 threshold = 0;
    qint32 expireTime = 0;
    qint32 timestamp = 0;
    QByteArray privateKey;
    QByteArray publicKey;
    qint32 identifier = 0;

private:
    static void setExpireTimeOfFirstRow(qint32 identifier, qint32 expireTime);
};

} // namespace TovraCore
