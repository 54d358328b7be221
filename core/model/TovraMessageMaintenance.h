#pragma once

#include <QtGlobal>

// The message clean-up run when a signed-in user's data is loaded. Callable from any thread; the
// work holds the database mutex.
class TovraMessageMaintenance
{
public:
    TovraMessageMaintenance() = delete;

    // Removes the expired file messages (any state) through their records, then deletes the rows of
    // expired downloaded and sent messages. Returns the rows of the second step; 0 without an app
    // clock or an open database.
    static int deleteExpiredMessages();
    // Removes every file message whose destructTime lies in (0, time] through its record.
    static void expireFileMessages(qint64 time);
};
