#pragma once

#include <QList>
#include <QtGlobal>

namespace TovraCore {

class TovraConvo;

// The SQL of a conversation: loading its row with the member and moderator lists, writing the row
// together with its member, moderator and event-log rows, deleting them, and loading its messages.
// Holds no state; every call takes the database mutex itself (it is recursive).
class TovraConvoRow
{
public:
    // Reads the row with that _id and its member and moderator lists; nothing for a missing row.
    static void load(TovraConvo &convo, qint32 rowId);
    // Inserts (and lists) or updates the row, then the member, moderator and event rows, in one
    // transaction. True when it inserted; false also when nothing could be written.
    static bool save(TovraConvo &convo);
    // The row with its member, moderator and event rows, together.
    static void deleteRows(qint32 rowId);
    // Message rows of the conversation that are not listed go through a message's own removal.
    static void deleteUnlistedMessageRows(qint32 convoRowId);
    // Every stored conversation, the latest first.
    static QList<qint32> allRowIds();
    // Reads the stored messages into the conversation's list when it is empty; false only when the
    // query cannot run.
    static bool loadMessages(TovraConvo &convo);
};

} // namespace TovraCore
