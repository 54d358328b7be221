/*
 * Prepares SQL once on the shared connection, then binds and executes it, logging the statement's
 * label with the driver's error text. The outcome of the prepare is remembered, so exec on a
 * failed statement returns false without running anything. The static helpers wrap the whole
 * cycle, from locking to reading the rows, for one-off statements.
 */
#include "core/store/TovraBoundStatement.h"

#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraStoreLog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>

TovraBoundStatement::TovraBoundStatement(const QString &sql, const char *what)
    : m_query(TovraDBAdapter::database())
    , m_what(what)
{
    m_prepared = m_query.prepare(sql);
    if (!m_prepared)
        qCDebug(lcStore) << m_what << ": Failed, can't prepare statement,"
                         << m_query.lastError().text();
}

void TovraBoundStatement::bind(const QString &column, const QVariant &value)
{
    // For example, column "id" sets the value for ":id" in the SQL.
    m_query.bindValue(placeholder(column), value);
}

void TovraBoundStatement::bindNullInt(const QString &column)
{
    m_query.bindValue(placeholder(column), QVariant(QVariant::Int));
}

bool TovraBoundStatement::exec()
{
    if (!m_prepared)
        return false;
    if (m_query.exec())
        return true;
    qCDebug(lcStore) << m_what << ": Failed," << m_query.lastError().text();
    return false;
}

bool TovraBoundStatement::run(const QString &sql, const QVariantList &values, const char *what)
{
    // Declared before the statement, so it is destroyed after it and the query is released under
    // the lock. The constructor's call to database() locks the same mutex again, which works
    // because it is recursive.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    TovraBoundStatement statement(sql, what);
    if (!statement.isPrepared())
        return false;
    for (const QVariant &value : values)
        statement.m_query.addBindValue(value);
    return statement.exec();
}

QVariantList TovraBoundStatement::firstColumn(
    const QString &sql, const QVariantList &values, const char *what)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QVariantList column;
    TovraBoundStatement statement(sql, what);
    if (!statement.isPrepared())
        return column;
    for (const QVariant &value : values)
        statement.m_query.addBindValue(value);
    if (!statement.exec())
        return column;
    // NULL cells add an entry too, keeping the list in step with the rows read; a SELECT without
    // matches gives an empty list.
    while (statement.m_query.next())
        column.append(statement.m_query.value(0));
    return column;
}
