#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace TovraCore {

class TovraUser;

// The SQL of a user: the row's statements and binding, single and batched writes, the row loader
// and the device hashes stored for the user. Holds no state; every call takes the database mutex
// itself (it is recursive, callers may hold it already).
class TovraUserRow
{
public:
    // Reads the user's row (by its id) into the record and loads its devices.
    static void load(TovraUser &user);
    static QStringList appIdHashes(const QString &userIDHash);
    // Insert or update of the row alone; a failed insert leaves the user unstored (id -1).
    static bool write(TovraUser &user, bool isInsert);
    // One transaction each; nothing is written when it cannot begin or commit.
    static int bulkInsert(const QList<TovraUser *> &users);
    static int bulkUpdate(const QList<TovraUser *> &users);
    // Callers hold the database mutex.
    static int nextUserId();
    static void deleteRow(qint32 rowId);
};

} // namespace TovraCore
