/*
 * Opens a real transaction when s_depth is 0 and a savepoint otherwise, then ends it exactly once
 * through commit(), rollback() or the destructor. The mutex is recursive, so one thread can nest
 * scopes while other threads wait. Scopes must end in the reverse order of their opening, because
 * s_depth both counts them and names the savepoints.
 */
#include "core/store/TovraScopedTransaction.h"

#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraStoreLog.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Guarded by the database mutex, like the one shared connection it describes.
int s_depth = 0;

bool execOn(const QString &sql)
{
    QSqlQuery query(TovraDBAdapter::database());
    return query.exec(sql);
}

} // namespace

TovraScopedTransaction::TovraScopedTransaction(const char *what)
    : m_locker(&TovraDBAdapter::databaseMutex())
    , m_what(what)
{
    if (!TovraDBAdapter::isOpen()) {
        qCDebug(lcStore) << m_what << ": Failed, the database is not open.";
        return;
    }
    if (s_depth == 0) {
        QSqlDatabase db = TovraDBAdapter::database();
        m_began = db.transaction();
        if (!m_began)
            qCDebug(lcStore) << m_what << ": Failed, transaction not started,"
                             << db.lastError().text();
    } else {
        // The first nested scope sees depth 1 and is named tovra_nested_1, the next
        // tovra_nested_2.
        m_savepoint = QStringLiteral("tovra_nested_%1").arg(s_depth);
        m_began = execOn(QStringLiteral("SAVEPOINT ") + m_savepoint);
        if (!m_began)
            qCDebug(lcStore) << m_what << ": Failed, savepoint not started.";
    }
    // Only a successful begin is counted, so a failed scope must not lower the depth later.
    if (m_began)
        ++s_depth;
}

TovraScopedTransaction::~TovraScopedTransaction()
{
    if (m_began && !m_done)
        rollback();
}

bool TovraScopedTransaction::commit()
{
    if (!m_began || m_done)
        return false;
    bool ok = false;
    if (m_savepoint.isEmpty()) {
        QSqlDatabase db = TovraDBAdapter::database();
        ok = db.commit();
        if (!ok)
            qCDebug(lcStore) << m_what << ": Failed, transaction commit failure,"
                             << db.lastError().text();
    } else {
        ok = execOn(QStringLiteral("RELEASE ") + m_savepoint);
        if (!ok)
            qCDebug(lcStore) << m_what << ": Failed, savepoint release failure.";
    }
    // m_done is still false here, so rollback() does its work and lowers s_depth.
    if (!ok) {
        rollback();
        return false;
    }
    m_done = true;
    --s_depth;
    return true;
}

void TovraScopedTransaction::rollback()
{
    if (!m_began || m_done)
        return;
    if (m_savepoint.isEmpty()) {
        TovraDBAdapter::database().rollback();
    } else {
        // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE then removes it.
        execOn(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        execOn(QStringLiteral("RELEASE ") + m_savepoint);
    }
    m_done = true;
    --s_depth;
}

int TovraScopedTransaction::openDepth()
{
    return s_depth;
}
