/*
 * Keeps this device's message key pairs in the database and carries them from first use to
 * deletion. Using a pair raises the account's highE and starts an ordinary pair's expiry, which
 * the expiry pass later turns into a delete. Fallback pairs (dnd set) stand outside that pass:
 * using one that has no expiry, or a lookup that finds nothing, sets a process-wide flag asking
 * for a new one. Methods here call each other while holding the database mutex, so it has to stay
 * recursive.
 */
#include "core/model/TovraKeyPair.h"

#include "core/model/TovraAccount.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/runtime/TovraTime.h"
#include "core/store/TovraBoundStatement.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace TovraCore {

namespace {

namespace K = TovraSchema::KeyPair;

// Held in memory only, so it starts false in each run. markUsed and keysWithIdentifier raise it;
// it is cleared through setFallbackKeyNeeded.
std::atomic<bool> s_fallbackKeyNeeded { false };

TovraAccount *currentAccount()
{
    return TovraModel::account();
}

// The order is a contract: save() binds its values and keysWithIdentifier reads its result columns
// by these positions. A column added or moved here has to change in both, and in the INSERT's
// placeholders.
QString allColumns()
{
    return QStringList { K::dnd, K::expireTime, K::identifier, K::privateKey, K::publicKey,
        K::timestamp, K::threshold }
        .join(QLatin1Char(','));
}

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

TovraKeyPair::TovraKeyPair(bool dnd_, qint32 expireTime_, qint32 identifier_,
    const QByteArray &privateKey_, const QByteArray &publicKey_, qint32 timestamp_)
    : dnd(dnd_)
    , expireTime(expireTime_)
    , timestamp(timestamp_)
    , privateKey(privateKey_)
    , publicKey(publicKey_)
    , identifier(identifier_)
{ }

TovraKeyPair::~TovraKeyPair()
{
    // fill() detaches first, so only this record's copy of the secret is overwritten.
    privateKey.fill('\0');
}

bool TovraKeyPair::save()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    if (!TovraDBObject::Save())
        return false;
    // Taken before the write because a successful insert changes id, and the return value still
    // has to tell insert from update.
    const bool isInsert = id == -1;
    const QVariantList values { dnd ? 1 : 0, qint64(expireTime), qint64(identifier), privateKey,
        publicKey, qint64(timestamp), threshold };
    QSqlQuery query(TovraDBAdapter::database());
    bool ok = false;
    if (isInsert) {
        ok = execBound(query,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?)")
                .arg(K::table, allColumns()),
            values);
    } else {
        // Without an _id the first row of the identifier is the record's row.
        QVariantList bound = values;
        // Fills the eighth placeholder, the one in the WHERE clause, with the identifier the row
        // was stored or loaded under.
        bound.append(qint64(id));
        // An update that runs but matches no row, for instance because the pair was deleted
        // meanwhile, counts as a failure and leaves dirty set.
        ok = execBound(query,
                 QStringLiteral("UPDATE %1 SET %2=?,%3=?,%4=?,%5=?,%6=?,%7=?,%8=? WHERE rowid = "
                                "(SELECT rowid FROM %1 WHERE %4=? LIMIT 1)")
                     .arg(K::table, K::dnd, K::expireTime, K::identifier, K::privateKey,
                         K::publicKey, K::timestamp, K::threshold),
                 bound)
            && query.numRowsAffected() == 1;
    }
    if (!ok) {
        qCDebug(lcModel) << "KEYPAIR SAVE:" << query.lastError().text();
        return false;
    }
    if (isInsert)
        id = identifier;
    dirty = false;
    return isInsert;
}

// Changes one row even when several share the identifier. A failure is only logged, and the
// caller's expireTime member keeps the new value.
void TovraKeyPair::setExpireTimeOfFirstRow(qint32 identifier, qint32 expireTime)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!execBound(query,
            QStringLiteral(
                "UPDATE %1 SET %2=? WHERE rowid = (SELECT rowid FROM %1 WHERE %3=? LIMIT 1)")
                .arg(K::table, K::expireTime, K::identifier),
            { qint64(expireTime), qint64(identifier) }))
        qCDebug(lcModel) << "KEYPAIR EXPIRY:" << query.lastError().text();
}

void TovraKeyPair::markUsed()
{
    if (TovraAccount *account = currentAccount()) {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        // highE is only raised here: at 12, using key 9 changes nothing and using key 15 saves 15.
        // markKeysForExpiration depends on this, as it takes ordinary pairs below highE for
        // consumed.
        if (identifier > account->highE) {
            account->highE = identifier;
            account->dirty = true;
            account->save();
        }
    }
    // Use alone gives a fallback pair no expiry. Once retire() has dated it, late messages that
    // still need the old pair no longer ask for a replacement.
    if (dnd) {
        if (expireTime == 0)
            s_fallbackKeyNeeded = true;
        return;
    }
    // Later uses must not push the date out: a first use at 1700000000 gives 1700604800, seven
    // days on, and a second use keeps that.
    if (expireTime != 0)
        return;
    expireTime = qint32(currentUnixTime() + kUsedLifetime);
    setExpireTimeOfFirstRow(identifier, expireTime);
}

void TovraKeyPair::retire()
{
    expireTime = qint32(currentUnixTime() + kRetiredLifetime);
    setExpireTimeOfFirstRow(identifier, expireTime);
}

QList<TovraKeyPair *> TovraKeyPair::keysWithIdentifier(qint32 identifier)
{
    QList<TovraKeyPair *> keys;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (execBound(query,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3=? ORDER BY %4 ASC")
                    .arg(allColumns(), K::table, K::identifier, K::timestamp),
                { qint64(identifier) })) {
            while (query.next()) {
                auto *key = new TovraKeyPair(query.value(0).toLongLong() == 1,
                    qint32(query.value(1).toLongLong()), qint32(query.value(2).toLongLong()),
                    query.value(3).toByteArray(), query.value(4).toByteArray(),
                    qint32(query.value(5).toLongLong()));
                key->threshold = query.value(6).toInt();
                // With id set, a later save() updates the row; left at -1, it would insert a
                // duplicate.
                key->id = identifier;
                keys.append(key);
            }
        } else {
            qCDebug(lcModel) << "KEYPAIR LOOKUP:" << query.lastError().text();
        }
    }
    // A failed query ends up here as well, so it also asks for a new fallback pair.
    if (keys.isEmpty())
        s_fallbackKeyNeeded = true;
    return keys;
}

TovraKeyPair *TovraKeyPair::newestFallbackKey()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    qint32 newest = 0;
    {
        // The timestamp decides before the identifier: identifier 5 with timestamp 100 wins over
        // identifier 9 with timestamp 0.
        QSqlQuery query(TovraDBAdapter::database());
        // Every key pair this program makes has timestamp 0: among equal timestamps the highest
        // identifier is the newest.
        if (!query.exec(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3=1 ORDER BY %4 DESC, %1 DESC LIMIT 1")
                    .arg(K::identifier, K::table, K::dnd, K::timestamp))
            || !query.next())
            return nullptr;
        newest = qint32(query.value(0).toLongLong());
    }
    QList<TovraKeyPair *> keys = keysWithIdentifier(newest);
    if (keys.isEmpty())
        return nullptr;
    // The lookup sorts oldest first, so the last entry is kept. The others are freed below even if
    // the transaction did not begin; only their row deletes depend on it.
    TovraKeyPair *last = keys.takeLast();
    // The older copies go together, or stay for the next look-up.
    TovraScopedTransaction transaction("KEYPAIR FALLBACK CLEANUP");
    for (TovraKeyPair *older : qAsConst(keys)) {
        if (transaction.began())
            TovraBoundStatement::run(QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT rowid "
                                                    "FROM %1 WHERE %2=? AND %3=? LIMIT 1)")
                                         .arg(K::table, K::identifier, K::timestamp),
                { qint64(older->identifier), qint64(older->timestamp) },
                "KEYPAIR FALLBACK CLEANUP");
        delete older;
    }
    transaction.commit();
    return last;
}

qint32 TovraKeyPair::highestIdentifier()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC LIMIT 1")
                       .arg(K::identifier, K::table))
        && query.next())
        return qint32(query.value(0).toLongLong());
    return 0;
}

// A failed count also gives 0, which requestKeys(0) treats as an empty pool.
int TovraKeyPair::storedCount()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(K::table)) && query.next())
        return query.value(0).toInt();
    return 0;
}

void TovraKeyPair::markKeysForExpiration()
{
    // Without a clock "now" would be -1: used keys would be given an expiry in 1970 and deleted
    // at the next sign-in, before their grace week.
    qint64 now = TovraModel::appClockNow();
    if (now < 0) {
        qCDebug(lcModel) << "KEYPAIR EXPIRY: no app clock, expiry pass skipped.";
        return;
    }
    TovraAccount *account = currentAccount();
    // Scheduling and deletion are one step.
    TovraScopedTransaction transaction("KEYPAIR EXPIRY");
    if (!transaction.began())
        return;
    // Catches ordinary pairs that were passed over without a markUsed of their own. With highE 12,
    // pairs 10 and 11 get now + 604800 if their expireTime is 0; the strict comparison leaves out
    // 12, and pairs already dated keep their date.
    if (account) {
        QSqlQuery schedule(TovraDBAdapter::database());
        execBound(schedule,
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3=0 AND (%4 < ?) AND (%2 == 0)")
                .arg(K::table, K::expireTime, K::dnd, K::identifier),
            { now + kUsedLifetime, account->highE });
    }
    // The clock is read again and may be gone by now. The schedule written above is then kept, and
    // the deletion waits for a later pass.
    now = TovraModel::appClockNow();
    if (now < 0) {
        transaction.commit();
        return;
    }
    // Count and delete share this condition and the same now. The != 0 test is essential: an
    // unused pair has expireTime 0, which lies below the current time and would otherwise be
    // deleted.
    const QString condition
        = QStringLiteral("WHERE %1=0 AND (%2 < ?) AND (%2 != 0)").arg(K::dnd, K::expireTime);
    QSqlQuery count(TovraDBAdapter::database());
    if (!execBound(count,
            QStringLiteral("SELECT COUNT(%1) FROM %2 ").arg(K::identifier, K::table) + condition,
            { now })
        || !count.next()) {
        // Ends the SELECT first, so that no open statement stands in the way of the commit.
        count.finish();
        transaction.commit();
        return;
    }
    const int expired = count.value(0).toInt();
    count.finish();
    if (expired == 0) {
        qCDebug(lcModel) << "KEYPAIR EXPIRY: no expired keys found.";
        transaction.commit();
        return;
    }
    QSqlQuery remove(TovraDBAdapter::database());
    execBound(remove, QStringLiteral("DELETE FROM %1 ").arg(K::table) + condition, { now });
    remove.finish();
    if (transaction.commit())
        qCDebug(lcModel) << "KEYPAIR EXPIRY: deleted" << expired << "expired keys.";
}

void TovraKeyPair::dumpKeyTable()
{
    // Held across both reads, so no other holder of this mutex can change the table between the
    // count and the list.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    qCDebug(lcModel) << "KEYPAIR TABLE: rows" << storedCount();
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(
            QStringLiteral("SELECT %1,%2,%3,%4 FROM %5 WHERE %6=1 ORDER BY %4 ASC")
                .arg(K::identifier, K::expireTime, K::threshold, K::timestamp, K::table, K::dnd)))
        return;
    while (query.next())
        qCDebug(lcModel) << "KEYPAIR TABLE: fallback" << query.value(0).toLongLong() << "expires"
                         << query.value(1).toLongLong() << "threshold" << query.value(2).toInt()
                         << "timestamp" << query.value(3).toLongLong();
}

bool TovraKeyPair::fallbackKeyNeeded()
{
    return s_fallbackKeyNeeded.load();
}

void TovraKeyPair::setFallbackKeyNeeded(bool needed)
{
    s_fallbackKeyNeeded = needed;
}

} // namespace TovraCore
