#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One prepared statement on the shared connection with named placeholders ":column". Values are
// bound by column name; a statement reused across a batch is rebound in full for every row, so it
// never carries a previous row's value. Callers hold the database mutex while it lives.
class TovraBoundStatement
{
public:
    // what: the short name used in the diagnostic when preparing or running fails.
    TovraBoundStatement(const QString &sql, const char *what);

    bool isPrepared() const { return m_prepared; }
    void bind(const QString &column, const QVariant &value);
    // A NULL of integer type, for a reference column without a row.
    void bindNullInt(const QString &column);
    // Runs with the current values; false (and a diagnostic without the values) on failure.
    bool exec();
    // The rows of a SELECT.
    QSqlQuery &query() { return m_query; }

    static QString placeholder(const QString &column) { return QLatin1Char(':') + column; }
    // A one-off statement with "?" placeholders, bound in order; takes the database mutex itself.
    static bool run(const QString &sql, const QVariantList &values, const char *what);
    // The first column of every row of a one-off SELECT, bound as run binds; empty on failure.
    static QVariantList firstColumn(
        const QString &sql, const QVariantList &values, const char *what);

private:
    QSqlQuery m_query;
    const char *m_what;
    bool m_prepared = false;
};
