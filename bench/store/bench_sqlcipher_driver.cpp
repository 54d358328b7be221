// Prepared inserts through our Qt driver (row by row, and as one batch) beside the same inserts
// through the SQLCipher C API. Prints the times and ratios (C API time / driver time; 1.0 means no
// overhead). Each path runs kRounds times on a fresh file, the paths taking turns; the best round
// counts.
#include "core/store/TovraSqlCipherDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {
constexpr int kRows = 100000;
constexpr int kRounds = 5;
// The x'...' form hands SQLCipher 32 raw key bytes as 64 hex digits, so no passphrase derivation
// runs. It has to be the first statement on a connection, before anything reads or writes the
// database.
const char *kKeyPragma
    = "PRAGMA key = \"x'000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'\"";
const char *kCreate
    = "CREATE TABLE m (_id INTEGER PRIMARY KEY AUTOINCREMENT, msgID TEXT, vGroupID TEXT, "
      "senderID TEXT, type INTEGER, state INTEGER, timestamp INTEGER, usec INTEGER, "
      "destructTime INTEGER, bodyData BLOB, seqNo INTEGER)";
// _id is left out, so SQLite assigns it. The order of the ten placeholders is repeated by hand in
// the bind indexes 1 to 10, the addBindValue() calls and columns[0] to columns[9]; change them
// together.
const char *kInsert
    = "INSERT INTO m (msgID, vGroupID, senderID, type, state, timestamp, usec, destructTime, "
      "bodyData, seqNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const QByteArray kBody(120, 'b');

// The baseline: returns the nanoseconds from BEGIN through COMMIT. Opening, keying, creating the
// table and closing fall outside the timer, here as in the driver paths, while preparing the
// statement falls inside it.
qint64 viaCApi(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, kKeyPragma, nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    // One transaction around all rows; otherwise each insert would commit by itself and the disk
    // would dominate the figures.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray id = QByteArray::number(i);
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // comes before the binds; on the first pass it changes nothing.
        sqlite3_reset(stmt);
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, as id dies
        // with each pass.
        sqlite3_bind_text(stmt, 1, id.constData(), id.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, "S0123456789abcdef", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, "sender", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 4, 1000);
        sqlite3_bind_int(stmt, 5, 1);
        // The largest value is 1700099999, which still fits the 32-bit int in which the sum is
        // computed.
        sqlite3_bind_int64(stmt, 6, 1700000000 + i);
        sqlite3_bind_int(stmt, 7, i % 1000000);
        sqlite3_bind_int64(stmt, 8, 0);
        sqlite3_bind_blob(stmt, 9, kBody.constData(), kBody.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 10, i);
        sqlite3_step(stmt);
    }
    // A connection with an unfinalized statement would not close.
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_close(db);
    return elapsed;
}

// The same work through QSqlQuery, one exec() per row. Returns -1 when an insert fails, which
// keepBest() rejects. The driver must have been registered before.
qint64 viaDriver(const QString &path)
{
    qint64 elapsed = -1;
    {
        // The inner block destroys the query and the connection handle before removeDatabase(),
        // which needs every user of the connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            QString::fromLatin1(TovraSqlCipherDriver::kDriverName), QStringLiteral("bench"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QString::fromLatin1(kKeyPragma));
        q.exec(QString::fromLatin1(kCreate));
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        q.prepare(QString::fromLatin1(kInsert));
        for (int i = 0; i < kRows; ++i) {
            // Values are bound by position; exec() sets the position back, so each pass begins
            // again at the first placeholder.
            q.addBindValue(QString::number(i));
            q.addBindValue(QStringLiteral("S0123456789abcdef"));
            q.addBindValue(QStringLiteral("sender"));
            q.addBindValue(1000);
            q.addBindValue(1);
            // The qint64 casts make these variants 64-bit, matching the sqlite3_bind_int64 calls
            // in viaCApi(); the plain ints match sqlite3_bind_int.
            q.addBindValue(qint64(1700000000 + i));
            q.addBindValue(i % 1000000);
            q.addBindValue(qint64(0));
            q.addBindValue(kBody);
            q.addBindValue(qint64(i));
            if (!q.exec()) {
                QTextStream(stderr) << q.lastError().text() << '\n';
                return -1;
            }
        }
        db.commit();
        elapsed = timer.nsecsElapsed();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return elapsed;
}
// The same rows as value lists, one per column, handed to the driver in one call. *buildNs: the
// time spent filling the lists (a QVariantList allocates per value), kept apart from the insert
// itself.
qint64 viaDriverBatch(const QString &path, qint64 *buildNs)
{
    qint64 elapsed = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            QString::fromLatin1(TovraSqlCipherDriver::kDriverName), QStringLiteral("batch"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QString::fromLatin1(kKeyPragma));
        q.exec(QString::fromLatin1(kCreate));
        QElapsedTimer build;
        build.start();
        // One list per placeholder: columns[c] at index i is the value of row i for placeholder c
        // + 1.
        QVariantList columns[10];
        for (QVariantList &column : columns)
            column.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            columns[0].append(QString::number(i));
            columns[1].append(QStringLiteral("S0123456789abcdef"));
            columns[2].append(QStringLiteral("sender"));
            columns[3].append(1000);
            columns[4].append(1);
            columns[5].append(qint64(1700000000 + i));
            columns[6].append(i % 1000000);
            columns[7].append(qint64(0));
            columns[8].append(kBody);
            columns[9].append(qint64(i));
        }
        *buildNs = build.nsecsElapsed();
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        q.prepare(QString::fromLatin1(kInsert));
        // Each placeholder gets its whole column, and execBatch() takes row i from entry i of each
        // list, so the lists must be equally long.
        for (const QVariantList &column : columns)
            q.addBindValue(column);
        if (!q.execBatch()) {
            QTextStream(stderr) << q.lastError().text() << '\n';
            return -1;
        }
        db.commit();
        elapsed = timer.nsecsElapsed();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("batch"));
    return elapsed;
}

// The paths take turns round by round, so a busy machine slows them alike; the best round counts.
struct Times
{
    qint64 c = -1;
    qint64 rowByRow = -1;
    qint64 batch = -1;
    qint64 batchBuild = -1;
};

// Lowers *best to t when t is smaller or nothing is stored yet (-1): times of 900, 850 and 870
// leave 850. A time of 0 or less means failure: returns false and leaves *best alone.
bool keepBest(qint64 *best, qint64 t)
{
    if (t <= 0)
        return false;
    if (*best < 0 || t < *best)
        *best = t;
    return true;
}

// Round 0 writes c-0.sqlite, d-0.sqlite and b-0.sqlite, so no run meets a table left by another.
// One failure drops the earlier rounds too and returns all fields at -1.
Times measure(const QTemporaryDir &dir)
{
    Times best;
    for (int round = 0; round < kRounds; ++round) {
        const QString suffix = QStringLiteral("-%1.sqlite").arg(round);
        qint64 build = -1;
        // The order matters: || runs left to right, so viaDriverBatch() has filled build before
        // the last keepBest() reads it. The best batch and best build time may come from different
        // rounds.
        if (!keepBest(&best.c, viaCApi(dir.filePath(QStringLiteral("c") + suffix)))
            || !keepBest(&best.rowByRow, viaDriver(dir.filePath(QStringLiteral("d") + suffix)))
            || !keepBest(
                &best.batch, viaDriverBatch(dir.filePath(QStringLiteral("b") + suffix), &build))
            || !keepBest(&best.batchBuild, build))
            return {};
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must precede measure(), whose driver paths look the driver up by name.
    registerSqlCipherDriver();
    QTemporaryDir dir;
    const Times t = measure(dir);
    if (t.c <= 0 || t.rowByRow <= 0 || t.batch <= 0)
        return 1;
    const qint64 c = t.c;
    const qint64 d = t.rowByRow;
    const qint64 b = t.batch;
    QTextStream out(stdout);
    // Milliseconds are cut to whole numbers, but the ratios use the nanoseconds: 400 ms for the C
    // API against 500 ms for the driver gives 0.80. The target is only printed; missing it does
    // not change the exit code.
    out << kRows << " prepared inserts, best of " << kRounds << ": C API " << c / 1000000
        << " ms, driver row by row " << d / 1000000 << " ms (ratio "
        << QString::number(double(c) / double(d), 'f', 2) << "), driver batch " << b / 1000000
        << " ms (ratio " << QString::number(double(c) / double(b), 'f', 2)
        << ", target >= 0.90); filling the batch's value lists beforehand "
        << t.batchBuild / 1000000 << " ms\n";
    return 0;
}
