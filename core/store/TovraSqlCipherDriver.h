#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>

struct sqlite3;
struct sqlite3_stmt;

class TovraSqlCipherResult;

// Qt SQL driver over the SQLCipher C library. Registered as "QSQLCIPHER_TOVRA".
// One connection, used by several threads under the store's recursive mutex: the driver itself adds
// no locking of its own beyond what SQLCipher's serialised mode gives.
class TovraSqlCipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    static constexpr const char *kDriverName = "QSQLCIPHER_TOVRA";

    explicit TovraSqlCipherDriver(QObject *parent = nullptr);
    ~TovraSqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    // Connect options: "QSQLITE_BUSY_TIMEOUT=<ms>" and "QSQLITE_OPEN_READONLY", separated by ';'.
    bool open(const QString &db, const QString &user, const QString &password, const QString &host,
        int port, const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString &tableName) const override;
    QSqlIndex primaryIndex(const QString &tableName) const override;
    QVariant handle() const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;

    sqlite3 *connection() const { return m_db; }

private:
    friend class TovraSqlCipherResult;
    bool execSimple(const char *sql, const QString &what, QSqlError::ErrorType type);
    // Idle prepared statements by SQL text: the next prepare of the same text takes one instead of
    // compiling it again (the message commit runs the same lookups once per message). Only row
    // statements are kept; a schema change through this connection drops them all.
    static constexpr int kMaxIdleStatements = 64;
    sqlite3_stmt *takeStatement(const QByteArray &sql) const;
    // Takes ownership: kept reset and unbound, or finalised when the cache is full or closed.
    void keepStatement(const QByteArray &sql, sqlite3_stmt *stmt) const;
    void dropStatements() const;

    sqlite3 *m_db = nullptr;
    // Live results: their statements must be finalised before the connection closes.
    mutable QList<TovraSqlCipherResult *> m_results;
    mutable QMutex m_idleMutex;
    mutable QHash<QByteArray, sqlite3_stmt *> m_idle;
};

// Registers the driver with QSqlDatabase; safe to call more than once. The library also does it
// from a static initialiser, but a static library's initialiser is dropped unless something
// references it.
void registerSqlCipherDriver();
// Frees the registered creator. The SQL module frees it only when the application object is
// destroyed, which a program that leaves that object to process exit never sees. Connections
// already open keep their driver; new ones need registerSqlCipherDriver() again.
void unregisterSqlCipherDriver();
