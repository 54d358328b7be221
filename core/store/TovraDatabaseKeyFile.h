#pragma once

#include "core/store/TovraDatabaseStatus.h"

#include <QByteArray>
#include <QString>

// The database key file beside the database (the sealed key blob) and the key derived from it for
// the current sign-in. Any thread: the current key has its own lock, not the database mutex, as
// the sign-in flows read it outside a database operation.
class TovraDatabaseKeyFile
{
public:
    TovraDatabaseKeyFile() = delete;

    // Writes the blob atomically and owner-only once it gives a key; the key, or empty (*ok false).
    static QString create(const QByteArray &keyBlob, const QString &password, bool *ok);
    // The key from the stored blob (mode 1: decoded with the password's server hash first); empty
    // with the reason in *status.
    static QString load(const QString &password, int mode, TovraDatabaseStatus *status);
    static QString currentKey();
    static void clearCurrentKey();
    static QByteArray readBlob(int mode);
    static QByteArray readRawBlob();
    // Forgets the key and removes the file.
    static void forget();
};
