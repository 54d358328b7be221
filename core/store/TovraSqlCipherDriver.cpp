/*
 * Implements a Qt SQL driver directly on the SQLite C interface. The driver owns one sqlite3
 * handle, and each result registers with it so that close() can release the statements before the
 * handle goes. prepare() takes an idle statement with the same text or compiles a new one, exec()
 * binds the values and steps the first row, and the fetch methods step further rows into a buffer
 * that data() is served from. A finished row statement returns to the driver's idle map for the
 * next query with that text.
 */
#include "core/store/TovraSqlCipherDriver.h"

#include <QDateTime>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVector>

#include <cctype>
#include <cstring>
#include <sqlite3.h>

// sqlite3 and sqlite3_stmt are incomplete types here; declaring the pointers opaque lets both
// handle() methods carry them in a QVariant.
Q_DECLARE_OPAQUE_POINTER(sqlite3 *)
Q_DECLARE_METATYPE(sqlite3 *)
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt *)
Q_DECLARE_METATYPE(sqlite3_stmt *)

namespace {

// The connection's own message is more exact than the generic text for a code, but it describes
// only the latest call, so call this before using the handle again. Without a handle the code
// alone supplies the text.
QSqlError makeError(sqlite3 *db, const QString &what, QSqlError::ErrorType type, int code)
{
    const QString text
        = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return QSqlError(what, text, type, QString::number(code));
}

// Declared column type to the Qt type, by SQLite's affinity rules.
QVariant::Type typeFromDeclared(const QString &declared)
{
    // The order of the tests decides: a name that contains "int" is an integer whatever else it
    // contains. STRING matches no test and ends as Double, yet its values still arrive as text
    // when stored so, because step() goes by the stored type.
    const QString t = declared.toLower();
    if (t.contains(QLatin1String("int")))
        return QVariant::LongLong;
    if (t.contains(QLatin1String("char")) || t.contains(QLatin1String("clob"))
        || t.contains(QLatin1String("text")))
        return QVariant::String;
    if (t.contains(QLatin1String("blob")) || t.isEmpty())
        return t.isEmpty() ? QVariant::Invalid : QVariant::ByteArray;
    if (t.contains(QLatin1String("real")) || t.contains(QLatin1String("floa"))
        || t.contains(QLatin1String("doub")))
        return QVariant::Double;
    if (t.contains(QLatin1String("bool")))
        return QVariant::Bool;
    return QVariant::Double; // numeric affinity
}

// An expression such as COUNT(*) has no declared type, so the type of the value in the current row
// is used instead. That is why exec() steps first and describes the columns afterwards.
QVariant::Type typeFromColumn(sqlite3_stmt *stmt, int column)
{
    const char *declared = sqlite3_column_decltype(stmt, column);
    if (declared)
        return typeFromDeclared(QString::fromUtf8(declared));
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant::LongLong;
    case SQLITE_FLOAT:
        return QVariant::Double;
    case SQLITE_BLOB:
        return QVariant::ByteArray;
    default:
        return QVariant::String;
    }
}

// One value into parameter p (1-based). SQLite copies text and blobs (SQLITE_TRANSIENT): the
// statement can outlive the values it was given.
int bindValueAt(sqlite3_stmt *stmt, int p, const QVariant &v)
{
    // This includes a variant that holds a null QString or QByteArray. An empty but non-null
    // string passes on and is stored as empty text.
    if (v.isNull())
        return sqlite3_bind_null(stmt, p);
    switch (v.userType()) {
    // Read in place: a copy out of the variant costs two atomic reference counts per value.
    case QMetaType::QByteArray: {
        // constData() does not return null even for an empty array, so SQLite stores a zero-length
        // blob and not NULL.
        const QByteArray &bytes = *static_cast<const QByteArray *>(v.constData());
        return sqlite3_bind_blob64(
            stmt, p, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        // Mostly ASCII here (ids, hashes, names): narrowed into a reused buffer, without the
        // allocation of toUtf8(). Anything else takes the full conversion.
        const QString &text = *static_cast<const QString *>(v.constData());
        const int n = text.size();
        const QChar *chars = text.constData();
        // One buffer per thread needs no lock. It grows to the longest text seen and is not
        // shrunk, so only the first n bytes belong to the current value.
        thread_local QByteArray narrow;
        if (narrow.size() < n)
            narrow.resize(n);
        char *out = narrow.data();
        int i = 0;
        for (; i < n && chars[i].unicode() < 0x80; ++i)
            out[i] = char(chars[i].unicode());
        if (i == n) {
            const int rc = sqlite3_bind_text(stmt, p, out, n, SQLITE_TRANSIENT);
            std::memset(out, 0, size_t(n)); // SQLite made its copy; message text stays nowhere else
            return rc;
        }
        // A character outside ASCII stopped the copy. For "né" i is 1, so one byte is cleared
        // before the whole text is converted again.
        std::memset(out, 0, size_t(i));
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text(stmt, p, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
        return sqlite3_bind_int(stmt, p, *static_cast<const int *>(v.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, p, *static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return sqlite3_bind_int(stmt, p, v.toInt());
    // An unsigned 32-bit value such as 4294967295 does not fit an int, so these types are bound as
    // 64-bit integers.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
        return sqlite3_bind_int64(stmt, p, v.toLongLong());
    case QMetaType::ULongLong:
        // SQLite integers are signed: values above 9223372036854775807 wrap, so
        // 18446744073709551615 is stored as -1.
        return sqlite3_bind_int64(stmt, p, sqlite3_int64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, p, v.toDouble());
    // Stored as ISO text with milliseconds, so reading the column back gives a QString and not a
    // QDateTime.
    case QMetaType::QDateTime: {
        const QByteArray text = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        return sqlite3_bind_text(stmt, p, text.constData(), text.size(), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, p, text.constData(), text.size(), SQLITE_TRANSIENT);
    }
    }
}

// Statements that only read or write rows: kept prepared across queries. Anything else (schema,
// pragmas, transactions) is compiled afresh each time.
bool isRowStatement(const QByteArray &sql)
{
    int i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql.at(i))))
        ++i;
    for (const char *verb : { "SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE" }) {
        const int n = int(std::strlen(verb));
        // The strict size test guarantees a character after the verb, which must end the word:
        // "SELECT 1" matches, "SELECTED x" and "SELECT_x" do not.
        if (sql.size() - i > n && qstrnicmp(sql.constData() + i, verb, uint(n)) == 0
            && !std::isalnum(static_cast<unsigned char>(sql.at(i + n))) && sql.at(i + n) != '_')
            return true;
    }
    return false;
}

// Reverses escapeIdentifier(): "a""b" in quotes becomes a"b, and a name without surrounding quotes
// is returned as it is.
QString unquoted(const QString &identifier)
{
    if (identifier.size() >= 2 && identifier.startsWith(QLatin1Char('"'))
        && identifier.endsWith(QLatin1Char('"'))) {
        QString inner = identifier.mid(1, identifier.size() - 2);
        return inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    return identifier;
}

} // namespace

// One query's statement with its buffered rows. The row position is kept by QSqlResult through
// at(), while m_rowsRead tells how far SQLite has been stepped; the two differ because exec()
// reads one row ahead.
class TovraSqlCipherResult : public QSqlResult
{
public:
    explicit TovraSqlCipherResult(const TovraSqlCipherDriver *driver);
    ~TovraSqlCipherResult() override;

    // Called by the driver when the connection closes under us.
    void finalize();

protected:
    bool reset(const QString &query) override;
    bool prepare(const QString &query) override;
    bool exec() override;
    bool execBatch(bool arrayBind) override;
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool fetch(int row) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    // SQLite does not know the number of rows before stepping through them, so the size is
    // reported as unknown, in line with hasFeature() denying QuerySize.
    int size() override { return -1; }
    int numRowsAffected() override { return m_rowsAffected; }
    QVariant lastInsertId() const override;
    QSqlRecord record() const override;
    QVariant handle() const override { return QVariant::fromValue(m_stmt); }
    void detachFromResultSet() override;

private:
    using Row = QVector<QVariant>;

    // Null once the driver is closed or gone, so callers must check it before using the
    // connection.
    sqlite3 *db() const;
    bool bindAll();
    // Steps one row into `row`; false at the end or on an error (then lastError() is set).
    bool step(Row *row);
    bool stepInto(int wanted);
    void clearRows();

    // Owned by this result from prepare() until finalize(), which either hands it to the driver or
    // frees it.
    sqlite3_stmt *m_stmt = nullptr;
    QVector<Row> m_rows; // every row read so far (scrollable results keep them all)
    // A copy of the row at at(), so it stays readable after stepInto() removes that row from
    // m_rows.
    Row m_current;
    bool m_done = true; // no more rows to step
    int m_rowsRead = 0; // rows stepped, including the ones a forward-only result dropped
    int m_rowsAffected = -1;
    qint64 m_lastInsertId = 0;
    bool m_haveInsertId = false;
    QSqlRecord m_record;
    QVector<QString> m_paramNames; // per SQLite parameter; empty for anonymous ones
    QByteArray m_sql; // the text m_stmt was prepared from
    bool m_keepable = false; // m_stmt goes back to the driver's idle statements when done
};

TovraSqlCipherResult::TovraSqlCipherResult(const TovraSqlCipherDriver *driver)
    : QSqlResult(driver)
{
    driver->m_results.append(this);
}

TovraSqlCipherResult::~TovraSqlCipherResult()
{
    // After this removal close() can no longer reach the dying result. When the driver is already
    // gone the cast gives null and there is no list to leave.
    if (auto *d = qobject_cast<const TovraSqlCipherDriver *>(driver()))
        d->m_results.removeAll(this);
    finalize();
}

sqlite3 *TovraSqlCipherResult::db() const
{
    auto *d = qobject_cast<const TovraSqlCipherDriver *>(driver());
    return d ? d->m_db : nullptr;
}

// Keeping the statement passes its ownership to the driver, which may free it at once, so m_stmt
// is cleared either way. Calling this again is harmless.
void TovraSqlCipherResult::finalize()
{
    if (m_stmt) {
        auto *d = qobject_cast<const TovraSqlCipherDriver *>(driver());
        if (m_keepable && d && d->m_db)
            d->keepStatement(m_sql, m_stmt);
        else
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    clearRows();
}

void TovraSqlCipherResult::clearRows()
{
    m_rows.clear();
    m_current.clear();
    // Makes step() refuse to run until exec() has bound new values and cleared the flag.
    m_done = true;
    m_rowsRead = 0;
}

bool TovraSqlCipherResult::reset(const QString &query)
{
    return prepare(query) && exec();
}

bool TovraSqlCipherResult::prepare(const QString &query)
{
    // The old statement goes back to the idle map first, so preparing the same row statement again
    // picks it up without compiling.
    finalize();
    setSelect(false);
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_record = QSqlRecord();
    sqlite3 *handle = db();
    if (!driver() || !driver()->isOpen() || !handle) {
        setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
            QStringLiteral("Database is not open"), QSqlError::ConnectionError));
        return false;
    }
    const QByteArray sql = query.toUtf8();
    // Set only after finalize() above, which files the old statement under the old text.
    m_sql = sql;
    m_keepable = isRowStatement(sql);
    auto *d = static_cast<const TovraSqlCipherDriver *>(driver());
    // Taking removes the statement from the map, so two live results with the same text do not
    // step one shared statement.
    if (m_keepable)
        m_stmt = d->takeStatement(sql);
    // Stays null for a reused statement, which skips the check below; that text passed it when it
    // was first compiled.
    const char *tail = nullptr;
    const int rc = m_stmt
        ? SQLITE_OK
        : sqlite3_prepare_v2(handle, sql.constData(), sql.size() + 1, &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        setLastError(makeError(
            handle, QStringLiteral("Unable to prepare statement"), QSqlError::StatementError, rc));
        finalize();
        return false;
    }
    if (tail && *tail) {
        // Only the first statement would run; say so rather than silently ignore the rest.
        const QByteArray rest = QByteArray(tail).trimmed();
        // After "SELECT 1; " only a space is left and after "SELECT 1;;" only a semicolon, so both
        // are accepted. "SELECT 1; SELECT 2" is refused.
        if (!rest.isEmpty() && rest != ";") {
            setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
                QStringLiteral("Only one statement is executed at a time"),
                QSqlError::StatementError));
            m_keepable = false; // refused: a later prepare of this text must refuse it again
            finalize();
            return false;
        }
    }
    m_paramNames.clear();
    const int params = sqlite3_bind_parameter_count(m_stmt);
    m_paramNames.reserve(params);
    // SQLite numbers parameters from 1 and gives a repeated name one number, so "VALUES (:a, :b,
    // :a)" yields two entries. Names keep their prefix, as in ":a"; "?" and "?1" are recorded as
    // empty.
    for (int p = 1; p <= params; ++p) {
        const char *name = sqlite3_bind_parameter_name(m_stmt, p);
        m_paramNames.append(name && *name != '?' ? QString::fromUtf8(name) : QString());
    }
    setLastError(QSqlError());
    return true;
}

// Gives each SQLite parameter its value and stops at the first failure. Too few values are an
// error, while surplus positional values are ignored.
bool TovraSqlCipherResult::bindAll()
{
    const QVector<QVariant> values = boundValues();
    // Qt rewrites "?" into serial names in order, so values bound by position map one to one.
    const bool positional = bindingSyntax() == QSqlResult::PositionalBinding;
    const int count = m_paramNames.size();
    for (int p = 1; p <= count; ++p) {
        QVariant named;
        int index = p - 1;
        const QString &name = m_paramNames.at(p - 1);
        if (!positional && !name.isEmpty()) {
            // A name used twice in the text is one SQLite parameter: bind it by name, once.
            named = boundValue(name);
            index = -1;
        } else if (index >= values.size()) {
            setLastError(QSqlError(
                QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError));
            return false;
        }
        const QVariant &v = index < 0 ? named : values.at(index);
        const int rc = bindValueAt(m_stmt, p, v);
        if (rc != SQLITE_OK) {
            setLastError(makeError(
                db(), QStringLiteral("Unable to bind parameters"), QSqlError::StatementError, rc));
            return false;
        }
    }
    return true;
}

// Runs the prepared statement from the start. A write does its whole work in the first step, so
// its errors show up here; a SELECT has only its first row read, and errors in later rows surface
// while fetching.
bool TovraSqlCipherResult::exec()
{
    if (!m_stmt) {
        // QSqlQuery::exec(QString) without prepare goes through reset(); this is a re-exec.
        if (!prepare(lastQuery()))
            return false;
    }
    clearRows();
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    m_rowsAffected = -1;
    m_haveInsertId = false;
    // SQLite refuses to bind to a statement that is part way through its rows, so the reset must
    // come before bindAll().
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (!bindAll())
        return false;

    const int columns = sqlite3_column_count(m_stmt);
    m_done = false;
    Row first;
    const bool gotRow = step(&first);
    // step() returns false for an empty result as well as for a failure; only lastError() tells
    // the two apart.
    if (!gotRow && lastError().isValid())
        return false;
    if (gotRow)
        m_rows.append(first); // held back until the caller fetches it

    if (columns > 0) {
        setSelect(true);
        m_record = QSqlRecord();
        for (int c = 0; c < columns; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, c));
            // Null for a computed column, which then gets an empty table name.
            const char *table = sqlite3_column_table_name(m_stmt, c);
            QSqlField field(
                name, typeFromColumn(m_stmt, c), table ? QString::fromUtf8(table) : QString());
            m_record.append(field);
        }
    } else {
        setSelect(false);
        // A statement that may change the schema: kept statements compiled against the old one
        // would still prepare where a fresh compile fails.
        if (!m_keepable && !sqlite3_stmt_readonly(m_stmt)) {
            if (auto *d = qobject_cast<const TovraSqlCipherDriver *>(driver()))
                d->dropStatements();
        }
        // Both numbers belong to the connection and not to the statement, so they are read at
        // once, before another statement changes them.
        sqlite3 *handle = db();
        m_rowsAffected = sqlite3_changes(handle);
        m_lastInsertId = sqlite3_last_insert_rowid(handle);
        m_haveInsertId = true;
    }
    setActive(true);
    return true;
}

// Each bound value is a list with one entry per row. All lists are checked before the first step,
// so a missing list or a wrong length writes nothing. A failure in a later row leaves the earlier
// rows written unless the caller has a transaction to roll back.
bool TovraSqlCipherResult::execBatch(bool arrayBind)
{
    Q_UNUSED(arrayBind)
    const QVector<QVariant> columns = boundValues();
    if (!m_stmt && !prepare(lastQuery()))
        return false;
    // The Qt value behind each SQLite parameter: by position, or, for names, the first placeholder
    // of that name (a name used twice in the text is one SQLite parameter).
    const bool positional = bindingSyntax() == QSqlResult::PositionalBinding;
    const int params = m_paramNames.size();
    // Maps SQLite's parameters to Qt's values, with -1 for none. For "VALUES (:a, :b, :a)" Qt has
    // three placeholders and SQLite two parameters, so source becomes {0, 1}.
    QVector<int> source(params, -1);
    for (int p = 0; p < params; ++p) {
        const QString &name = m_paramNames.at(p);
        if (positional || name.isEmpty()) {
            source[p] = p < columns.size() ? p : -1;
            continue;
        }
        for (int i = 0; i < columns.size() && source.at(p) < 0; ++i) {
            if (boundValueName(i) == name)
                source[p] = i;
        }
    }
    QVector<QVariantList> lists(params);
    for (int p = 0; p < params; ++p) {
        const int index = source.at(p);
        // The type must be exactly QVariantList; a QStringList, for example, is refused.
        if (index < 0 || columns.at(index).userType() != QMetaType::QVariantList) {
            setLastError(QSqlError(QStringLiteral("Parameter count mismatch"),
                QStringLiteral("A batch needs a list of values for every parameter"),
                QSqlError::StatementError));
            return false;
        }
        lists[p] = columns.at(index).toList();
    }
    // A statement without parameters has no list to count, so it runs zero times and still
    // succeeds.
    const int rows = lists.isEmpty() ? 0 : lists.first().size();
    for (const QVariantList &list : qAsConst(lists)) {
        if (list.size() != rows) {
            setLastError(QSqlError(QStringLiteral("Parameter count mismatch"),
                QStringLiteral("The value lists differ in length"), QSqlError::StatementError));
            return false;
        }
    }

    clearRows();
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    setSelect(false);
    m_rowsAffected = -1;
    m_haveInsertId = false;
    sqlite3 *handle = db();
    int affected = 0;
    // One prepared statement stepped once per row, values bound straight from the lists.
    // Every parameter is bound again for each row, so the previous row's values need no clearing.
    for (int row = 0; row < rows; ++row) {
        sqlite3_reset(m_stmt);
        for (int p = 0; p < lists.size(); ++p) {
            const int rc = bindValueAt(m_stmt, p + 1, lists.at(p).at(row));
            if (rc != SQLITE_OK) {
                setLastError(makeError(handle, QStringLiteral("Unable to bind parameters"),
                    QSqlError::StatementError, rc));
                sqlite3_reset(m_stmt);
                return false;
            }
        }
        int rc = sqlite3_step(m_stmt);
        while (rc == SQLITE_ROW) // a statement that returns rows: they are not kept
            rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_DONE) {
            setLastError(makeError(handle, QStringLiteral("Unable to execute batch statement"),
                QSqlError::StatementError, rc));
            sqlite3_reset(m_stmt);
            return false;
        }
        // sqlite3_changes() covers only the latest run, so the total is summed row by row.
        affected += sqlite3_changes(handle);
    }
    sqlite3_reset(m_stmt);
    m_rowsAffected = affected;
    m_lastInsertId = sqlite3_last_insert_rowid(handle);
    // With no rows the connection's last row ID would come from some earlier insert, so none is
    // reported.
    m_haveInsertId = rows > 0;
    setLastError(QSqlError());
    setActive(true);
    return true;
}

// Copies each value out of SQLite, because the column pointers are valid only until the next step.
// The variant's type follows what is stored in this row, not what the column declares.
bool TovraSqlCipherResult::step(Row *row)
{
    // Stepping a finished statement makes SQLite start it again, so without m_done a read past the
    // end would repeat the rows.
    if (m_done || !m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        const int columns = sqlite3_column_count(m_stmt);
        row->resize(columns);
        for (int c = 0; c < columns; ++c) {
            QVariant value;
            switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(m_stmt, c);
                // The low precision policies can lose digits: as an Int32, 4294967297 becomes 1.
                // The default branch keeps all 64 bits.
                switch (numericalPrecisionPolicy()) {
                case QSql::LowPrecisionInt32:
                    value = int(v);
                    break;
                case QSql::LowPrecisionDouble:
                    value = double(v);
                    break;
                default:
                    value = v;
                }
                break;
            }
            case SQLITE_FLOAT:
                value = sqlite3_column_double(m_stmt, c);
                break;
            case SQLITE_BLOB: {
                const void *bytes = sqlite3_column_blob(m_stmt, c);
                const int n = sqlite3_column_bytes(m_stmt, c);
                // An empty blob stays an empty value, not a NULL one.
                value = n > 0 ? QByteArray(static_cast<const char *>(bytes), n) : QByteArray("");
                break;
            }
            case SQLITE_NULL:
                // A null variant that still carries a type, so isNull() is true while the caller
                // can see what the column holds.
                value = QVariant(typeFromColumn(m_stmt, c));
                break;
            default: {
                // The text is fetched before its length, since fetching may convert it to UTF-8
                // and the byte count must match that form.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
                const int n = sqlite3_column_bytes(m_stmt, c);
                value = n > 0 ? QString::fromUtf8(text, n) : QString(QLatin1String(""));
                break;
            }
            }
            (*row)[c] = value;
        }
        ++m_rowsRead;
        return true;
    }
    // The end and an error both stop further stepping; only the error sets lastError().
    m_done = true;
    if (rc != SQLITE_DONE) {
        setLastError(
            makeError(db(), QStringLiteral("Unable to fetch row"), QSqlError::StatementError, rc));
        sqlite3_reset(m_stmt);
    }
    return false;
}

// Makes row `wanted` the current row, stepping as far as needed. Forward-only results keep only the
// rows not yet consumed, so m_rows holds rows [m_rowsRead - m_rows.size(), m_rowsRead).
bool TovraSqlCipherResult::stepInto(int wanted)
{
    if (wanted < 0)
        return false;
    // With 5 rows read and 1 kept, the oldest row still available is row 4.
    const int firstKept = m_rowsRead - m_rows.size();
    if (wanted < firstKept)
        return false; // a forward-only result has dropped it
    while (m_rowsRead <= wanted) {
        Row row;
        if (!step(&row))
            return false;
        m_rows.append(row);
    }
    // In a forward-only result exec() leaves one row read and kept. Row 0 gives offset 0 - (1 - 1)
    // = 0 and is then removed; row 1 needs one step and gives 1 - (2 - 1) = 0.
    const int offset = wanted - (m_rowsRead - m_rows.size());
    m_current = m_rows.at(offset);
    if (isForwardOnly())
        m_rows.remove(0, offset + 1);
    setAt(wanted);
    return true;
}

bool TovraSqlCipherResult::fetch(int row)
{
    if (!isActive() || !isSelect())
        return false;
    if (isForwardOnly() && at() >= 0 && row < at())
        return false;
    // The row has already left m_rows, but m_current still holds it, so stepInto() must not be
    // asked for it again.
    if (isForwardOnly() && row == at())
        return true;
    if (!stepInto(row)) {
        // Only a true end moves the position past the last row; after an error the position stays
        // where it was.
        if (!lastError().isValid() && row >= m_rowsRead)
            setAt(QSql::AfterLastRow);
        return false;
    }
    return true;
}

bool TovraSqlCipherResult::fetchNext()
{
    const int next = at() == QSql::BeforeFirstRow ? 0 : at() + 1;
    if (at() == QSql::AfterLastRow)
        return false;
    return fetch(next);
}

bool TovraSqlCipherResult::fetchPrevious()
{
    // Row 0 has nothing before it, and the two markers for before the first and after the last row
    // are negative, so they fail here too.
    if (isForwardOnly() || at() <= 0)
        return false;
    return fetch(at() - 1);
}

bool TovraSqlCipherResult::fetchFirst()
{
    // The first row of a forward-only result is available only while it is still the current one.
    if (isForwardOnly() && at() != QSql::BeforeFirstRow)
        return at() == 0;
    return fetch(0);
}

bool TovraSqlCipherResult::fetchLast()
{
    if (!isActive() || !isSelect())
        return false;
    Row row;
    // Reads everything that is left, so even a forward-only result holds all its remaining rows in
    // memory until stepInto() drops them.
    while (step(&row))
        m_rows.append(row);
    if (lastError().isValid() || m_rowsRead == 0)
        return false;
    // All rows were consumed earlier, so this succeeds only when already standing on the last one:
    // at() is 2 after 3 rows.
    if (isForwardOnly() && m_rows.isEmpty())
        return at() == m_rowsRead - 1;
    return stepInto(m_rowsRead - 1);
}

QVariant TovraSqlCipherResult::data(int column)
{
    if (at() < 0 || column < 0 || column >= m_current.size())
        return QVariant();
    return m_current.at(column);
}

bool TovraSqlCipherResult::isNull(int column)
{
    if (at() < 0 || column < 0 || column >= m_current.size())
        return true;
    return m_current.at(column).isNull();
}

QVariant TovraSqlCipherResult::lastInsertId() const
{
    // Invalid after a SELECT, a failed run or an empty batch, so an old ID is not mistaken for a
    // new one.
    return m_haveInsertId ? QVariant(m_lastInsertId) : QVariant();
}

QSqlRecord TovraSqlCipherResult::record() const
{
    return isActive() && isSelect() ? m_record : QSqlRecord();
}

void TovraSqlCipherResult::detachFromResultSet()
{
    // Releases the statement's read lock on the file; the prepared statement stays for the next
    // exec.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    // The reset statement would start again from its first row if stepped; the flag prevents that
    // until the next exec().
    m_done = true;
}

TovraSqlCipherDriver::TovraSqlCipherDriver(QObject *parent)
    : QSqlDriver(parent)
{ }

TovraSqlCipherDriver::~TovraSqlCipherDriver()
{
    // Results that outlive the driver have their statements taken away here, so they hold nothing
    // that refers to the closed handle.
    close();
}

// Qt chooses its calls by these answers, so each must match the result class: BatchOperations
// leads to execBatch(), FinishQuery to detachFromResultSet(), and LowPrecisionNumbers to the
// conversions in step().
bool TovraSqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case NamedPlaceholders:
    case LastInsertId:
    case BLOB:
    case SimpleLocking:
    case FinishQuery:
    case LowPrecisionNumbers:
    case BatchOperations:
        return true;
    default:
        return false;
    }
}

// User, password, host and port are ignored. Options are separated by semicolons, as in
// "QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_READONLY"; unknown ones are skipped, and a timeout that
// is not a number leaves 5000 ms in force.
bool TovraSqlCipherDriver::open(const QString &db, const QString &, const QString &,
    const QString &, int, const QString &connOpts)
{
    if (isOpen())
        close();
    int busyTimeoutMs = 5000;
    bool readOnly = false;
    const QStringList options = connOpts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &raw : options) {
        const QString option = raw.trimmed();
        if (option.startsWith(QLatin1String("QSQLITE_BUSY_TIMEOUT="))) {
            bool ok = false;
            const int value = option.mid(option.indexOf(QLatin1Char('=')) + 1).toInt(&ok);
            if (ok)
                busyTimeoutMs = value;
        } else if (option == QLatin1String("QSQLITE_OPEN_READONLY")) {
            readOnly = true;
        }
    }
    // Read-only mode does not create a missing file. FULLMUTEX makes SQLite serialise calls on
    // this handle from several threads.
    const int flags
        = (readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        | SQLITE_OPEN_FULLMUTEX;
    const QByteArray path = db.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        setLastError(makeError(
            m_db, QStringLiteral("Error opening database"), QSqlError::ConnectionError, rc));
        // SQLite can return a handle even when opening fails. It supplies the error text above and
        // must still be closed.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        setOpenError(true);
        return false;
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // Error numbers become more specific: a broken UNIQUE constraint is reported as 2067 instead
    // of 19.
    sqlite3_extended_result_codes(m_db, 1);
    setOpen(true);
    setOpenError(false);
    return true;
}

void TovraSqlCipherDriver::close()
{
    if (!m_db)
        return;
    // The order matters. While m_db is still set, finalize() returns row statements to the idle
    // map, and dropStatements() then frees them. A statement left over would make
    // sqlite3_close_v2() keep the connection alive behind the scenes.
    const auto results = m_results;
    for (TovraSqlCipherResult *result : results)
        result->finalize();
    dropStatements();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

// Returns null when no idle statement has this text; otherwise the caller owns the statement and
// must give it back or free it.
sqlite3_stmt *TovraSqlCipherDriver::takeStatement(const QByteArray &sql) const
{
    QMutexLocker locker(&m_idleMutex);
    return m_idle.take(sql);
}

void TovraSqlCipherDriver::keepStatement(const QByteArray &sql, sqlite3_stmt *stmt) const
{
    // Reset releases the statement's read lock; no value of the last query stays bound.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    {
        QMutexLocker locker(&m_idleMutex);
        // One idle statement is kept per text. If two results with the same text finish, the first
        // is stored and the second is freed, as is any that arrives when the map is full.
        if (m_db && m_idle.size() < kMaxIdleStatements && !m_idle.contains(sql)) {
            m_idle.insert(sql, stmt);
            return;
        }
    }
    sqlite3_finalize(stmt);
}

void TovraSqlCipherDriver::dropStatements() const
{
    QHash<QByteArray, sqlite3_stmt *> idle;
    {
        QMutexLocker locker(&m_idleMutex);
        // The swap empties the map under the lock, and the slower freeing happens after the lock
        // is released.
        idle.swap(m_idle);
    }
    for (sqlite3_stmt *stmt : qAsConst(idle))
        sqlite3_finalize(stmt);
}

QSqlResult *TovraSqlCipherDriver::createResult() const
{
    return new TovraSqlCipherResult(this);
}

// Runs SQL that returns no rows without going through a result object. On a closed driver it
// returns false and sets no error.
bool TovraSqlCipherDriver::execSimple(
    const char *sql, const QString &what, QSqlError::ErrorType type)
{
    if (!m_db)
        return false;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setLastError(makeError(m_db, what, type, rc));
        return false;
    }
    return true;
}

// A plain BEGIN takes no file lock until the first read or write, and SQLite refuses it while a
// transaction is already open.
bool TovraSqlCipherDriver::beginTransaction()
{
    return execSimple(
        "BEGIN", QStringLiteral("Unable to begin transaction"), QSqlError::TransactionError);
}

// A COMMIT that fails because the database is busy leaves the transaction open, so the caller must
// retry or roll back.
bool TovraSqlCipherDriver::commitTransaction()
{
    return execSimple(
        "COMMIT", QStringLiteral("Unable to commit transaction"), QSqlError::TransactionError);
}

bool TovraSqlCipherDriver::rollbackTransaction()
{
    return execSimple(
        "ROLLBACK", QStringLiteral("Unable to rollback transaction"), QSqlError::TransactionError);
}

QStringList TovraSqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    QStringList kinds;
    if (type & QSql::Tables)
        kinds << QStringLiteral("type = 'table' AND name NOT LIKE 'sqlite_%'");
    if (type & QSql::Views)
        kinds << QStringLiteral("type = 'view'");
    // AND binds tighter than OR in SQL, so the joined conditions need no brackets. With no
    // matching kind the query is skipped, as its WHERE would be empty.
    if (!kinds.isEmpty()) {
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE ")
            + kinds.join(QLatin1String(" OR ")) + QStringLiteral(" ORDER BY name"));
        while (q.next())
            names << q.value(0).toString();
    }
    // sqlite_master does not list itself, so it is added by hand.
    if (type & QSql::SystemTables)
        names << QStringLiteral("sqlite_master");
    return names;
}

QSqlRecord TovraSqlCipherDriver::record(const QString &tableName) const
{
    QSqlRecord rec;
    if (!isOpen())
        return rec;
    const QString table = unquoted(tableName);
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    // table_info takes no bound parameter; the name is quoted as an identifier.
    if (!q.exec(QStringLiteral("PRAGMA table_info(") + escapeIdentifier(table, TableName)
            + QLatin1Char(')')))
        return rec;
    while (q.next()) {
        const QString declared = q.value(2).toString();
        QSqlField field(q.value(1).toString(), typeFromDeclared(declared), table);
        const bool pk = q.value(5).toInt() > 0;
        // SQLite fills in a key by itself only when its type is exactly INTEGER, as in "_id
        // INTEGER PRIMARY KEY"; a BIGINT key gets no automatic value.
        if (pk && declared.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
            field.setAutoValue(true);
        field.setRequired(q.value(3).toInt() != 0 && !field.isAutoValue());
        // The default is the SQL text from the declaration, so a string default still has its
        // quotes.
        field.setDefaultValue(q.value(4));
        rec.append(field);
    }
    return rec;
}

QSqlIndex TovraSqlCipherDriver::primaryIndex(const QString &tableName) const
{
    const QString table = unquoted(tableName);
    QSqlIndex index(table);
    if (!isOpen())
        return index;
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(") + escapeIdentifier(table, TableName)
            + QLatin1Char(')')))
        return index;
    // The map sorts by key position: for PRIMARY KEY (b, a) the index lists b, then a, whatever
    // their order in the table.
    QMap<int, QSqlField> keyColumns; // table_info's pk column gives the position in the key
    while (q.next()) {
        const int pk = q.value(5).toInt();
        if (pk > 0) {
            QSqlField field(q.value(1).toString(), typeFromDeclared(q.value(2).toString()), table);
            keyColumns.insert(pk, field);
        }
    }
    for (const QSqlField &field : qAsConst(keyColumns))
        index.append(field);
    return index;
}

QVariant TovraSqlCipherDriver::handle() const
{
    // The pointer is valid only until close(); a closed driver gives a null one.
    return QVariant::fromValue(m_db);
}

// Doubles inner quotes, so a"b becomes "a""b". A name already in quotes is returned unchanged, so
// quoting twice does no harm. A dot is not a separator: main.t is quoted as one name.
QString TovraSqlCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    if (identifier.size() >= 2 && identifier.startsWith(QLatin1Char('"'))
        && identifier.endsWith(QLatin1Char('"')))
        return identifier;
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

namespace {
// Both variables are initialised at compile time, so they are ready when registerAtStart() runs
// before main, whatever the order of other static objects.
QBasicMutex s_registrationMutex;
bool s_registered = false;
} // namespace

void registerSqlCipherDriver()
{
    QMutexLocker lock(&s_registrationMutex);
    if (s_registered)
        return;
    // QSqlDatabase takes ownership of the creator, so it is not deleted here.
    QSqlDatabase::registerSqlDriver(QString::fromLatin1(TovraSqlCipherDriver::kDriverName),
        new QSqlDriverCreator<TovraSqlCipherDriver>);
    s_registered = true;
}

void unregisterSqlCipherDriver()
{
    QMutexLocker lock(&s_registrationMutex);
    if (!s_registered)
        return;
    // Registering nothing under the name deletes the creator held there.
    QSqlDatabase::registerSqlDriver(
        QString::fromLatin1(TovraSqlCipherDriver::kDriverName), nullptr);
    // Allows registerSqlCipherDriver() to register the driver again later.
    s_registered = false;
}

namespace {
// Before main, so that every connection made later finds the driver.
void registerAtStart()
{
    registerSqlCipherDriver();
}
} // namespace
// Calls the function during static initialisation; a later explicit registration finds
// s_registered set and does nothing.
Q_CONSTRUCTOR_FUNCTION(registerAtStart)
