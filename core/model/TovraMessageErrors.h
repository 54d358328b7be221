#pragma once

#include <QList>
#include <QString>

namespace TovraCore {

class TovraError;
class TovraMessage;

// The error records of messages (the rows of Tovra_Error that name a message): read from the
// table, kept on the record once read (its errors and errorsLoaded), and removed with it. Holds no
// state of its own; the record's thread, database work under the database mutex.
class TovraMessageErrors
{
public:
    TovraMessageErrors() = delete;

    // A new list of the message's stored error records; the caller owns list and records.
    static QList<TovraError *> *read(TovraMessage &message);
    static void clear(TovraMessage &message);
    // Those of one user (an empty hash: those of no user).
    static void remove(TovraMessage &message, const QString &userIdHash);
    // The stored error records, read from the database on the first call and kept on the record.
    static const QList<TovraError *> &cached(TovraMessage &message);
    // Reads the error records of all these messages (of one conversation) in one query and keeps
    // them as cached would; messages already read are left alone.
    static void loadCached(const QList<TovraMessage *> &messages);
};

} // namespace TovraCore
