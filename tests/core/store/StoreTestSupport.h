/*
 * Supplies deterministic answers for the store's key and hash requests, and a separate keyed
 * connection for preparing or reading database files. Because the derived key depends only on
 * password and blob, a test can compute it itself and open the same file through the raw
 * connection.
 */
#pragma once

// Test stand-ins for the core-library seams of the store, and helpers to build fixture databases.

#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDBEvent.h"
#include "core/store/TovraSqlCipherDriver.h"
#include "support/hosts/TovraHostAnswers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace StoreTest {

// HMAC-SHA256 over the blob keyed with the password: 64 hex digits, the same for the same inputs.
inline QString testKeyFor(const QString &password, const QByteArray &blob)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(blob, password.toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

// Repeats the pad over longer data; applying it twice with the same pad restores the input. The
// pad must not be empty unless data is, since its size is the divisor.
inline QByteArray xorWith(const QByteArray &data, const QByteArray &pad)
{
    QByteArray out = data;
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ pad[i % pad.size()]);
    return out;
}

// Mode-1 blobs are stored XOR-ed with SHA-256 of the password.
inline QByteArray serverHashOf(const QString &password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

// Run this before the code under test asks for a key, since it replaces handlers in the shared
// host answers.
inline void installTestKeyProvider()
{
    TovraStoreAnswers &store = testHostAnswers().store;
    store.on_databaseKeyFromPassword
        = [](const QString &password, const QByteArray &blob, TovraDatabaseStatus *status) {
              *status = blob.isEmpty() ? TovraDatabaseStatus::Failed : TovraDatabaseStatus::Ok;
              return blob.isEmpty() ? QString() : testKeyFor(password, blob);
          };
    store.on_serverHash = &serverHashOf;
    store.on_decodeServerText = [](const QByteArray &blob, const QByteArray &hash) {
        // An empty hash is caught here because xorWith would otherwise divide by zero.
        return hash.isEmpty() ? QByteArray() : xorWith(blob, hash);
    };
}

// The fill must be a hex digit, because RawDb puts the key inside an x'...' literal.
inline QString testKey(char fill = 'a')
{
    return QString(64, QLatin1Char(fill));
}

class RecordingListener : public tovraDBEvent
{
public:
    void databaseUpgrading(bool upgrading) override { events.append(upgrading); }
    QList<bool> events;
};

// A keyed connection of its own, outside the adapter, for building and inspecting files.
class RawDb
{
public:
    // Connections alive at the same time need different names, as Qt replaces an existing
    // connection of the same name.
    RawDb(const QString &path, const QString &key, const QString &name = QStringLiteral("raw"))
        : m_name(name)
    {
        registerSqlCipherDriver();
        QSqlDatabase db = QSqlDatabase::addDatabase(
            QString::fromLatin1(TovraSqlCipherDriver::kDriverName), m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
        // The key must be set before anything reads the file. SQLCipher does not check it here, so
        // a wrong key surfaces at the first read, with ok() still true.
        if (m_ok && !key.isEmpty())
            m_ok = QSqlQuery(db).exec(QStringLiteral("PRAGMA key = \"x'%1'\"").arg(key));
    }
    ~RawDb()
    {
        {
            // The inner scope destroys this handle before removeDatabase, which requires that no
            // handle is in use; false avoids reopening the connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    bool ok() const { return m_ok; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString &sql, QString *error = nullptr)
    {
        QSqlQuery q(db());
        const bool done = q.exec(sql);
        if (!done && error)
            *error = q.lastError().text();
        return done;
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(db());
        // A failed statement and an empty result both give an invalid QVariant.
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

private:
    QString m_name;
    bool m_ok = false;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace StoreTest
