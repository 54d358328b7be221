/*
 * Keeps one failure record, with its text readable in memory and encrypted in Tovra_Error. set()
 * fills the fields, setText() encrypts the text, and Save() inserts or updates depending on
 * whether the object has a row id; errorText() decrypts on demand. Database work here runs under
 * the database mutex. The static deletes act on the table alone, so an object already loaded keeps
 * its id, and its next update finds no row and returns false.
 */
#include "core/store/TovraError.h"

#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>

namespace TovraCore {

namespace {

namespace E = TovraSchema::Error;

void openModel(QSqlRelationalTableModel *model)
{
    model->setTable(E::table);
    // Edits stay in the model until submitAll, so Save writes a row's fields together.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
}

} // namespace

TovraError::TovraError(int rowId, TovraDBObject *message)
{
    if (rowId == -1)
        return;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlRelationalTableModel model(nullptr, TovraDBAdapter::database());
    openModel(&model);
    model.setFilter(QStringLiteral("_id = ") + QString::number(rowId));
    if (!model.select()) {
        qCDebug(lcStore) << model.lastError().text();
        return;
    }
    if (model.rowCount() != 1)
        return;
    const QSqlRecord row = model.record(0);
    // Assigned only once the row was found; until then id stays -1 and a Save would insert.
    id = rowId;
    m_stringSec = row.value(E::stringSec).toByteArray();
    m_code = row.value(E::code).toInt();
    // A plain toInt would turn NULL into 0, which could not be told from a stored number.
    m_msgRef = row.isNull(E::msgRef) ? -1 : row.value(E::msgRef).toInt();
    m_userRef = row.value(E::userRef).toString();
    if (!m_userRef.isEmpty())
        m_user = tovraUserList()->findItem(m_userRef);
    if (message)
        m_message = message;
}

TovraError::~TovraError() = default;

void TovraError::set(int code, const QString &text, TovraDBObject *message, TovraDBObject *user,
    const QString &userIdHash)
{
    m_user = nullptr;
    m_message = nullptr;
    m_msgRef = -1;
    m_userRef.clear();
    m_code = code;
    setText(text);
    m_message = message;
    if (message)
        m_msgRef = message->id;
    m_user = user;
    if (user)
        m_userRef = userIdHash;
    dirty = true;
    Save();
}

// Encrypts and marks the object dirty but does not save; the caller does that, as set() does.
void TovraError::setText(const QString &text)
{
    m_text = text;
    TovraStoreHost *host = storeHost();
    int status = 0;
    m_stringSec = host ? host->encryptString(text, &status) : QByteArray();
    if (status != TOVRA_STATUS_OK)
        qCDebug(lcStore) << "error in encrypting error string";
    dirty = true;
}

QString TovraError::errorText()
{
    if (m_text.isEmpty()) {
        TovraStoreHost *host = storeHost();
        int status = 0;
        const QString plain = host ? host->decryptString(m_stringSec, &status) : QString();
        // The fallback text is cached like a decrypted one, so this object does not try again
        // until setText. The encrypted bytes stay untouched.
        m_text = status == TOVRA_STATUS_OK ? plain : QStringLiteral("An unknown error has occured");
    }
    return m_text;
}

bool TovraError::Save()
{
    if (!TovraDBObject::Save())
        return false;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlRelationalTableModel model(nullptr, TovraDBAdapter::database());
    openModel(&model);
    const bool insert = id == -1;
    QSqlRecord row;
    if (insert) {
        row = model.record();
        // Left out of the insert so that SQLite assigns the row id.
        row.setGenerated(E::_id, false);
    } else {
        model.setFilter(QStringLiteral("_id=") + QString::number(id));
        if (!model.select() || model.rowCount() != 1)
            return false;
        row = model.record(0);
    }
    row.setValue(E::code, m_code);
    row.setValue(E::stringSec, m_stringSec);
    if (m_user)
        row.setValue(E::userRef, m_userRef);
    // The message's present id is preferred, because it may have been saved after set(). If set()
    // saw id -1 and the message has since become row 42, 42 is written. The stored reference
    // serves an error loaded without its message object.
    if (m_message)
        row.setValue(E::msgRef, m_message->id);
    else if (m_msgRef > 0)
        row.setValue(E::msgRef, m_msgRef);

    // Position -1 appends; row 0 is the single row the filter selected.
    const bool written = insert ? model.insertRecord(-1, row) : model.setRecord(0, row);
    if (!written || !model.submitAll()) {
        // Kept dirty (and without an id) so that a later Save tries again.
        qCDebug(lcStore) << "TovraError::Save:" << model.lastError().text();
        return false;
    }
    if (insert) {
        // SQLite keeps this value per connection, so it has to be read on the same one, before the
        // mutex is released and another insert changes it.
        QSqlQuery last(TovraDBAdapter::database());
        if (last.exec(QStringLiteral("SELECT last_insert_rowid()")) && last.next())
            id = last.value(0).toInt();
    }
    dirty = false;
    // False after a successful update too; a cleared dirty flag tells that from a failure.
    return insert;
}

bool TovraError::deleteForMessage(int messageRowId)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("DELETE FROM Tovra_Error WHERE msgRef=?")))
        return false;
    query.addBindValue(messageRowId);
    // True means that the statement ran, even if no row matched.
    return query.exec();
}

bool TovraError::deleteForMessageAndUser(int messageRowId, const QString &userIdHash)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    // In SQL a comparison with NULL by = matches nothing, so rows without a user need their own
    // statement, which has one placeholder instead of two.
    const QString sql = userIdHash.isEmpty()
        ? QStringLiteral("DELETE FROM Tovra_Error WHERE msgRef=? AND userRef is NULL")
        : QStringLiteral("DELETE FROM Tovra_Error WHERE msgRef=? AND userRef = ?");
    if (!query.prepare(sql))
        return false;
    query.addBindValue(messageRowId);
    if (!userIdHash.isEmpty())
        query.addBindValue(userIdHash);
    return query.exec();
}

} // namespace TovraCore
