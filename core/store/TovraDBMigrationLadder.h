#pragma once

class tovraDBEvent;

// Brings a database file made by an older version up to the current layout, one rung (a column or
// a table that older files lack) at a time, each in its own transaction with what goes with it.
// The caller holds the database mutex over an open database.
class TovraDBMigrationLadder
{
public:
    TovraDBMigrationLadder() = delete;

    // False when a rung could not be added: the file must not be used. The listener hears
    // databaseUpgrading(true) before the first change and databaseUpgrading(false) after the last.
    static bool climb(tovraDBEvent *listener);
};
