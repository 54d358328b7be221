/*
 * Drives a Qt SQL driver for SQLCipher through QSqlDatabase, QSqlQuery and QSqlTableModel, and
 * checks what comes back against what was stored. The driver is registered once; init then gives
 * each test a new directory, an open main connection and an empty table t, and cleanup takes them
 * down in reverse. Further connections come from openDb and are removed by name in cleanup. The
 * last tests cover compiled statements kept on a connection for the same text: a reused one must
 * start without old values, position or locks, and must not survive a schema change that breaks
 * it.
 */
#include "core/store/TovraSqlCipherDriver.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kKeyHex
    = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
}

class tst_TovraSqlCipherDriver : public QObject
{
    Q_OBJECT

private slots:
    // Must run before openDb, since addDatabase can't create a working connection for a driver
    // name that Qt doesn't know.
    void initTestCase() { registerSqlCipherDriver(); }
    void init();
    void cleanup();

    void driverIsRegistered();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void namedAndPositionalPlaceholders();
    void valuesWithQuotesStayValues();
    void insertIdAndRowsAffected();
    void transactions();
    void scrollableAndForwardOnly();
    void errorsCarrySqliteText();
    void recordAndPrimaryIndex();
    void tableModelSubmit();
    void encryptedFileNeedsItsKey();
    void batchInsertsEveryRow_data();
    void batchInsertsEveryRow();
    void batchRefusesBadInput();
    void keptStatementsStartClean();
    void keptStatementHoldsNoLock();
    void schemaChangeDropsKeptStatements();

private:
    QSqlDatabase openDb(const QString &name, const QString &file);
    QTemporaryDir *m_dir = nullptr;
    QSqlDatabase m_db;
};

void tst_TovraSqlCipherDriver::batchInsertsEveryRow_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("named");
    QTest::newRow("positional") << "INSERT INTO t (name, big, ratio, data) VALUES (?, ?, ?, ?)"
                                << false;
    QTest::newRow("named") << "INSERT INTO t (name, big, ratio, data) VALUES (:n, :b, :r, :d)"
                           << true;
    // One SQLite parameter for two Qt placeholders.
    QTest::newRow("named, one used twice")
        << "INSERT INTO t (name, big, ratio, data) VALUES (:n, :b, :b, :d)" << true;
}

void tst_TovraSqlCipherDriver::batchInsertsEveryRow()
{
    QFETCH(QString, statement);
    QFETCH(bool, named);
    // Qt falls back to one exec per row for a driver without batch support of its own, so the
    // feature is checked first.
    QVERIFY(m_db.driver()->hasFeature(QSqlDriver::BatchOperations));
    // In that variant big and ratio share one parameter, so no ratio list is bound and the ratio
    // column must repeat big.
    const bool sameBigAndRatio = statement.contains(QLatin1String(":b, :b"));
    // One list per column, with the same index making a row. Nulls sit at index 2 for name, ratio
    // and data and at index 3 for big, next to real values, so a value left from the previous row
    // would be noticed.
    const QVariantList names = { QStringLiteral("first"), QStringLiteral("it's \"quoted\""),
        QVariant(QVariant::String), QString() + QChar(0x00e9) + QChar(0x4e2d) };
    const QVariantList bigs = { qint64(1) << 40, -1, 0, QVariant(QVariant::LongLong) };
    const QVariantList ratios = { 0.5, -2.25, QVariant(QVariant::Double), 3.0 };
    // An empty array is not null and must come back as an empty blob; the explicit length of 3
    // keeps the leading zero byte.
    const QVariantList blobs = { QByteArray("\0\1\2", 3), QByteArray(""),
        QVariant(QVariant::ByteArray), QByteArray(5000, 'x') };
    QSqlQuery q(m_db);
    QVERIFY(q.prepare(statement));
    if (named) {
        q.bindValue(QStringLiteral(":n"), names);
        q.bindValue(QStringLiteral(":b"), bigs);
        if (!sameBigAndRatio)
            q.bindValue(QStringLiteral(":r"), ratios);
        q.bindValue(QStringLiteral(":d"), blobs);
    } else {
        q.addBindValue(names);
        q.addBindValue(bigs);
        q.addBindValue(ratios);
        q.addBindValue(blobs);
    }
    QVERIFY2(q.execBatch(), qPrintable(q.lastError().text()));
    // The count covers the whole batch, not its last row; the ids start at 1 in a new table, so
    // the last is 4.
    QCOMPARE(q.numRowsAffected(), 4);
    QCOMPARE(q.lastInsertId().toLongLong(), 4LL);

    QSqlQuery check(m_db);
    QVERIFY(check.exec(QStringLiteral("SELECT name, big, ratio, data FROM t ORDER BY _id")));
    for (int row = 0; row < 4; ++row) {
        QVERIFY(check.next());
        QCOMPARE(check.value(0).isNull(), names.at(row).isNull());
        QCOMPARE(check.value(0).toString(), names.at(row).toString());
        QCOMPARE(check.value(1).isNull(), bigs.at(row).isNull());
        QCOMPARE(check.value(1).toLongLong(), bigs.at(row).toLongLong());
        // For the shared parameter the first big, 2 to the power 40, fits exactly in a REAL, so
        // comparing doubles works there too.
        const QVariant ratio = sameBigAndRatio ? bigs.at(row) : ratios.at(row);
        QCOMPARE(check.value(2).isNull(), ratio.isNull());
        QCOMPARE(check.value(2).toDouble(), ratio.toDouble());
        QCOMPARE(check.value(3).isNull(), blobs.at(row).isNull());
        QCOMPARE(check.value(3).toByteArray(), blobs.at(row).toByteArray());
    }
    QVERIFY(!check.next());
}

void tst_TovraSqlCipherDriver::batchRefusesBadInput()
{
    QSqlQuery q(m_db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (_id, name) VALUES (?, ?)")));
    // Lists of different lengths: nothing runs.
    q.addBindValue(QVariantList { 1, 2, 3 });
    q.addBindValue(QVariantList { QStringLiteral("a"), QStringLiteral("b") });
    QVERIFY(!q.execBatch());
    QVERIFY(q.lastError().isValid());
    // An empty table shows that the two complete rows were not inserted either.
    QSqlQuery count(m_db);
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM t")) && count.next());
    QCOMPARE(count.value(0).toInt(), 0);

    // A row that breaks a constraint stops the batch with SQLite's error; earlier rows stay for the
    // caller's transaction to keep or roll back.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (_id, name) VALUES (?, ?)")));
    // 10 and 11 go in, the second 10 collides with the primary key, and 12 is never tried.
    q.addBindValue(QVariantList { 10, 11, 10, 12 });
    q.addBindValue(QVariantList {
        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") });
    QVERIFY(!q.execBatch());
    QVERIFY(q.lastError().databaseText().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive));
    QVERIFY(count.exec(QStringLiteral("SELECT group_concat(_id) FROM t")) && count.next());
    QCOMPARE(count.value(0).toString(), QStringLiteral("10,11"));

    // The statement is usable again afterwards.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (_id, name) VALUES (?, ?)")));
    q.addBindValue(QVariantList { 20 });
    q.addBindValue(QVariantList { QStringLiteral("z") });
    QVERIFY(q.execBatch());
    QCOMPARE(q.numRowsAffected(), 1);
}

QSqlDatabase tst_TovraSqlCipherDriver::openDb(const QString &name, const QString &file)
{
    QSqlDatabase db
        = QSqlDatabase::addDatabase(QString::fromLatin1(TovraSqlCipherDriver::kDriverName), name);
    db.setDatabaseName(m_dir->filePath(file));
    return db;
}

void tst_TovraSqlCipherDriver::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_db = openDb(QStringLiteral("main"), QStringLiteral("test.sqlite"));
    QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "name TEXT, big INTEGER, ratio REAL, data BLOB)")));
}

void tst_TovraSqlCipherDriver::cleanup()
{
    m_db.close();
    // A handle still alive here would make removeDatabase warn that the connection is in use, so
    // the member is reset first.
    m_db = QSqlDatabase();
    // Covers connections that a test opened besides main, even when it stopped at a failed check.
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names)
        QSqlDatabase::removeDatabase(name);
    // Comes after the connections are gone, because some platforms refuse to delete an open file.
    delete m_dir;
    m_dir = nullptr;
}

void tst_TovraSqlCipherDriver::driverIsRegistered()
{
    QVERIFY(QSqlDatabase::drivers().contains(QStringLiteral("QSQLCIPHER_TOVRA")));
    QVERIFY(m_db.driver()->hasFeature(QSqlDriver::NamedPlaceholders));
    QVERIFY(m_db.driver()->hasFeature(QSqlDriver::LastInsertId));
    // QSqlQuery::size() gives -1 without this feature, so callers have to walk the rows or go to
    // the last one.
    QVERIFY(!m_db.driver()->hasFeature(QSqlDriver::QuerySize));
}

void tst_TovraSqlCipherDriver::valuesRoundTrip_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("big");
    QTest::addColumn<QVariant>("ratio");
    QTest::addColumn<QVariant>("data");
    QTest::newRow("plain") << QVariant(QStringLiteral("alice")) << QVariant(qint64(42))
                           << QVariant(0.5) << QVariant(QByteArray("abc"));
    // The text has a character that needs two UTF-16 units, the integer needs more than 32 bits,
    // and the blob has zero bytes at both ends, which the explicit length 4 preserves.
    QTest::newRow("64-bit and unicode")
        << QVariant(QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"))
        << QVariant(qint64(1) << 62) << QVariant(-1.25) << QVariant(QByteArray("\0\x01\xff\0", 4));
    QTest::newRow("nulls") << QVariant(QVariant::String) << QVariant(QVariant::LongLong)
                           << QVariant(QVariant::Double) << QVariant(QVariant::ByteArray);
    // The text is built from an empty literal because QString() would be null; empty must stay
    // distinct from NULL on the way in and out.
    QTest::newRow("empty text and blob")
        << QVariant(QString(QLatin1String(""))) << QVariant(qint64(-1)) << QVariant(0.0)
        << QVariant(QByteArray(""));
}

void tst_TovraSqlCipherDriver::valuesRoundTrip()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, big);
    QFETCH(QVariant, ratio);
    QFETCH(QVariant, data);
    QSqlQuery q(m_db);
    QVERIFY(
        q.prepare(QStringLiteral("INSERT INTO t (name, big, ratio, data) VALUES (?, ?, ?, ?)")));
    q.addBindValue(name);
    q.addBindValue(big);
    q.addBindValue(ratio);
    q.addBindValue(data);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

    QSqlQuery r(m_db);
    QVERIFY(r.exec(QStringLiteral("SELECT name, big, ratio, data FROM t")));
    QVERIFY(r.next());
    QCOMPARE(r.isNull(0), name.isNull());
    QCOMPARE(r.isNull(3), data.isNull());
    // In the test data a null name means the other three are null too, so there are no values to
    // compare.
    if (!name.isNull()) {
        QCOMPARE(r.value(0).toString(), name.toString());
        QCOMPARE(r.value(1).toLongLong(), big.toLongLong());
        QCOMPARE(r.value(2).toDouble(), ratio.toDouble());
        QCOMPARE(r.value(3).toByteArray(), data.toByteArray());
        // toByteArray() would also convert text, so the type is checked to make sure that a blob
        // comes back as a blob.
        QCOMPARE(r.value(3).userType(), int(QMetaType::QByteArray));
    }
    QVERIFY(!r.next());
}

void tst_TovraSqlCipherDriver::namedAndPositionalPlaceholders()
{
    QSqlQuery q(m_db);
    // The name :n appears twice, so a single bind of 7 has to fill big and ratio alike.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (name, big, ratio) VALUES (:name, :n, :n)")));
    q.bindValue(QStringLiteral(":name"), QStringLiteral("bob"));
    q.bindValue(QStringLiteral(":n"), 7);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // The same prepared statement runs again with new values.
    q.bindValue(QStringLiteral(":name"), QStringLiteral("carol"));
    q.bindValue(QStringLiteral(":n"), 9);
    QVERIFY(q.exec());

    QSqlQuery r(m_db);
    QVERIFY(
        r.prepare(QStringLiteral("SELECT name, big, ratio FROM t WHERE big >= ? ORDER BY big")));
    r.addBindValue(7);
    QVERIFY(r.exec());
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toString(), QStringLiteral("bob"));
    QCOMPARE(r.value(2).toInt(), 7);
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toString(), QStringLiteral("carol"));
    QCOMPARE(r.value(1).toInt(), 9);
    QVERIFY(!r.next());
}

void tst_TovraSqlCipherDriver::valuesWithQuotesStayValues()
{
    // Pasted into the SQL text, the quote would end the literal and the rest would be read as SQL;
    // bound, it is one value, found again by equality.
    const QString nasty = QStringLiteral("x'); DROP TABLE t; --\"");
    QSqlQuery q(m_db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (name) VALUES (:name)")));
    q.bindValue(QStringLiteral(":name"), nasty);
    QVERIFY(q.exec());
    QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM t WHERE name = ?")));
    q.addBindValue(nasty);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QVERIFY(m_db.tables().contains(QStringLiteral("t")));
}

void tst_TovraSqlCipherDriver::insertIdAndRowsAffected()
{
    QSqlQuery q(m_db);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t (name) VALUES ('r')")));
        QCOMPARE(q.lastInsertId().toLongLong(), qint64(i + 1));
        QCOMPARE(q.numRowsAffected(), 1);
    }
    QVERIFY(q.exec(QStringLiteral("UPDATE t SET name = 'u' WHERE _id >= 2")));
    QCOMPARE(q.numRowsAffected(), 2);
    // Matches nothing and must report 0 instead of the 2 from the statement before.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM t WHERE _id = 99")));
    QCOMPARE(q.numRowsAffected(), 0);
}

void tst_TovraSqlCipherDriver::transactions()
{
    QVERIFY(m_db.transaction());
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (name) VALUES ('gone')")));
    QVERIFY(m_db.rollback());
    QVERIFY(m_db.transaction());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (name) VALUES ('kept')")));
    QVERIFY(m_db.commit());
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("kept"));
    QVERIFY(!q.next());
    // Committing without a transaction is an error with SQLite's text.
    QVERIFY(!m_db.commit());
    QVERIFY(m_db.lastError().text().contains(QLatin1String("no transaction")));
}

void tst_TovraSqlCipherDriver::scrollableAndForwardOnly()
{
    QSqlQuery q(m_db);
    QVERIFY(m_db.transaction());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (big) VALUES (?)")));
        q.addBindValue(i);
        QVERIFY(q.exec());
    }
    QVERIFY(m_db.commit());

    QSqlQuery s(m_db);
    QVERIFY(s.exec(QStringLiteral("SELECT big FROM t ORDER BY big")));
    // Jumps from before the first row straight to index 3. SQLite steps only forward, so
    // previous() and first() below need support from the driver itself.
    QVERIFY(s.seek(3));
    QCOMPARE(s.value(0).toInt(), 3);
    QVERIFY(s.previous());
    QCOMPARE(s.value(0).toInt(), 2);
    QVERIFY(s.last());
    QCOMPARE(s.value(0).toInt(), 4);
    QCOMPARE(s.at(), 4);
    QVERIFY(s.first());
    QCOMPARE(s.value(0).toInt(), 0);
    QVERIFY(!s.seek(5));

    QSqlQuery f(m_db);
    // Has to be set before exec; after that next() is the way through the rows, and previous()
    // fails.
    f.setForwardOnly(true);
    QVERIFY(f.exec(QStringLiteral("SELECT big FROM t ORDER BY big")));
    int expected = 0;
    while (f.next())
        QCOMPARE(f.value(0).toInt(), expected++);
    // Without this a loop that ended early, or never ran, would pass.
    QCOMPARE(expected, 5);
    QVERIFY(!f.previous());

    QSqlQuery empty(m_db);
    QVERIFY(empty.exec(QStringLiteral("SELECT big FROM t WHERE big > 100")));
    QVERIFY(empty.isSelect());
    QVERIFY(!empty.next());
    QVERIFY(!empty.last());
    // The column is known from the statement itself, even when it returns no row.
    QCOMPARE(empty.record().count(), 1);
}

void tst_TovraSqlCipherDriver::errorsCarrySqliteText()
{
    QSqlQuery q(m_db);
    QVERIFY(!q.exec(QStringLiteral("SELECT nope FROM t")));
    QVERIFY(q.lastError().text().contains(QLatin1String("no such column")));
    // SQLite compiles just the first statement of a text, so the rest would be dropped silently if
    // prepare accepted it.
    QVERIFY(!q.prepare(QStringLiteral("SELECT 1; SELECT 2")));
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO missing VALUES (1)")));
    QCOMPARE(q.lastError().type(), QSqlError::StatementError);
}

void tst_TovraSqlCipherDriver::recordAndPrimaryIndex()
{
    const QSqlRecord rec = m_db.record(QStringLiteral("t"));
    // Column order is _id, name, big, ratio, data, which makes index 2 the INTEGER and 4 the BLOB.
    QCOMPARE(rec.count(), 5);
    QCOMPARE(rec.fieldName(0), QStringLiteral("_id"));
    QVERIFY(rec.field(0).isAutoValue());
    QCOMPARE(rec.field(2).type(), QVariant::LongLong);
    QCOMPARE(rec.field(4).type(), QVariant::ByteArray);
    const QSqlIndex pk = m_db.primaryIndex(QStringLiteral("t"));
    QCOMPARE(pk.count(), 1);
    QCOMPARE(pk.fieldName(0), QStringLiteral("_id"));
    QVERIFY(m_db.record(QStringLiteral("no_such_table")).isEmpty());
}

void tst_TovraSqlCipherDriver::tableModelSubmit()
{
    // The model builds its SQL from the driver's record and primary index, so this covers both in
    // use.
    QSqlTableModel model(nullptr, m_db);
    model.setTable(QStringLiteral("t"));
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    QVERIFY(model.select());
    QSqlRecord row = model.record();
    row.setValue(QStringLiteral("name"), QStringLiteral("model row"));
    row.setValue(QStringLiteral("big"), 12);
    // Leaves _id out of the INSERT, so that SQLite assigns it; the new table makes that 1.
    row.setGenerated(QStringLiteral("_id"), false);
    QVERIFY(model.insertRecord(-1, row));
    QVERIFY2(model.submitAll(), qPrintable(model.lastError().text()));

    QVERIFY(model.select());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.record(0).value(QStringLiteral("_id")).toLongLong(), qint64(1));
    QCOMPARE(model.record(0).value(QStringLiteral("name")).toString(), QStringLiteral("model row"));
    model.setData(model.index(0, 2), 13);
    QVERIFY(model.submitAll());
    // Read by a separate query, so the 13 comes from the table and not from the model's cache.
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("SELECT big FROM t WHERE _id = 1")) && q.next());
    QCOMPARE(q.value(0).toInt(), 13);
}

void tst_TovraSqlCipherDriver::encryptedFileNeedsItsKey()
{
    const QString keyPragma = QStringLiteral("PRAGMA key = \"x'%1'\"").arg(kKeyHex);
    {
        QSqlDatabase db = openDb(QStringLiteral("enc"), QStringLiteral("enc.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The key must be set before the first statement that touches the file, or SQLCipher would
        // treat it as plain.
        QVERIFY(q.exec(keyPragma));
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE secret (v TEXT)")),
            qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO secret VALUES ('hidden words')")));
        db.close();
    }
    QFile file(m_dir->filePath(QStringLiteral("enc.sqlite")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // An empty file would pass the two checks after this one.
    QVERIFY(bytes.size() > 0);
    // A plain SQLite file begins with this text.
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains("hidden words"));
    file.close();

    {
        QSqlDatabase db = openDb(QStringLiteral("nokey"), QStringLiteral("enc.sqlite"));
        QVERIFY(db.open()); // SQLite opens lazily; the first read fails
        QSqlQuery q(db);
        QVERIFY(!q.exec(QStringLiteral("SELECT v FROM secret")));
        QVERIFY(q.lastError().text().contains(QLatin1String("not a database")));
        db.close();
    }
    {
        QSqlDatabase db = openDb(QStringLiteral("withkey"), QStringLiteral("enc.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Reading the row back shows that the failure above came from the absent key and not from
        // a damaged file.
        QVERIFY(q.exec(keyPragma));
        QVERIFY(q.exec(QStringLiteral("SELECT v FROM secret")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("hidden words"));
        db.close();
    }
}

// The same text prepared again takes the compiled statement the last query left: it carries neither
// that query's values nor its position, and two live queries of one text stay apart.
void tst_TovraSqlCipherDriver::keptStatementsStartClean()
{
    const QString insert = QStringLiteral("INSERT INTO t (name, big) VALUES (?, ?)");
    // q is destroyed at the end of each turn, so the second and third prepare can take over the
    // statement of the first; each must still store its own name and number.
    for (int i = 1; i <= 3; ++i) {
        QSqlQuery q(m_db);
        QVERIFY(q.prepare(insert));
        q.addBindValue(QStringLiteral("row %1").arg(i));
        q.addBindValue(i);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(q.lastInsertId().toLongLong(), qint64(i));
    }
    const QString select = QStringLiteral("SELECT name FROM t WHERE big >= ? ORDER BY big");
    QSqlQuery first(m_db);
    first.setForwardOnly(true);
    QVERIFY(first.prepare(select));
    first.addBindValue(2);
    QVERIFY(first.exec());
    QVERIFY(first.next());
    QCOMPARE(first.value(0).toString(), QStringLiteral("row 2"));
    {
        // first stands on row 2 with this same text, so second needs a compiled statement of its
        // own.
        QSqlQuery second(m_db);
        QVERIFY(second.prepare(select));
        second.addBindValue(1);
        QVERIFY(second.exec());
        QVERIFY(second.next());
        QCOMPARE(second.value(0).toString(), QStringLiteral("row 1"));
    }
    // Goes on from row 2 with its bound 2, untouched by the value 1 and the end of second.
    QVERIFY(first.next());
    QCOMPARE(first.value(0).toString(), QStringLiteral("row 3"));
    QVERIFY(!first.next());
    {
        QSqlQuery half(m_db);
        QVERIFY(half.prepare(select));
        half.addBindValue(1);
        QVERIFY(half.exec());
        QVERIFY(half.next()); // left after its first row
    }
    QSqlQuery again(m_db);
    QVERIFY(again.prepare(select));
    QVERIFY(!again.exec()); // no value of its own: the last query's is not used
    again.addBindValue(3);
    // Starts at the top with bound 3 and finds one row; a statement still in the state half left
    // would go on with row 2.
    QVERIFY(again.exec());
    QVERIFY(again.next());
    QCOMPARE(again.value(0).toString(), QStringLiteral("row 3"));
    QVERIFY(!again.next());
}

// A query dropped half read leaves no read lock behind, though its statement is kept.
void tst_TovraSqlCipherDriver::keptStatementHoldsNoLock()
{
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (name) VALUES ('a')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (name) VALUES ('b')")));
    {
        QSqlQuery half(m_db);
        // Forward only and with the second row unread, so the statement is still mid-result when
        // the query goes.
        half.setForwardOnly(true);
        QVERIFY(half.exec(QStringLiteral("SELECT name FROM t")));
        QVERIFY(half.next());
    }
    QSqlDatabase other = openDb(QStringLiteral("other"), QStringLiteral("test.sqlite"));
    // No waiting for a lock: one left by half would make the write fail at once. Connect options
    // take effect on open, so this comes before it.
    other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    QVERIFY(other.open());
    {
        QSqlQuery write(other);
        QVERIFY2(write.exec(QStringLiteral("INSERT INTO t (name) VALUES ('from elsewhere')")),
            qPrintable(write.lastError().text()));
    }
    other.close();
}

// A statement kept from before a schema change must not let a text prepare that no longer
// compiles; a text refused once is refused again.
void tst_TovraSqlCipherDriver::schemaChangeDropsKeptStatements()
{
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE gone (v TEXT)")));
    {
        QSqlQuery read(m_db);
        QVERIFY(read.prepare(QStringLiteral("SELECT v FROM gone")));
        QVERIFY(read.exec());
    }
    QVERIFY(q.exec(QStringLiteral("DROP TABLE gone")));
    QSqlQuery read(m_db);
    QVERIFY(!read.prepare(QStringLiteral("SELECT v FROM gone")));
    QVERIFY(read.lastError().text().contains(QLatin1String("no such table")));

    // The second pass checks that the refused text left no kept statement, such as one for SELECT
    // 1, that would let it through.
    for (int i = 0; i < 2; ++i) {
        QSqlQuery two(m_db);
        QVERIFY(!two.prepare(QStringLiteral("SELECT 1; SELECT 2")));
        QVERIFY(two.lastError().text().contains(QLatin1String("one statement")));
    }
}

QTEST_GUILESS_MAIN(tst_TovraSqlCipherDriver)
#include "tst_TovraSqlCipherDriver.moc"
