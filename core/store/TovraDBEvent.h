#pragma once

// Listener of the database initialisation: told when the migration ladder starts changing the file
// (true) and when it has finished a run that changed anything (false). Called under the database
// mutex: implementations only emit a signal.
class tovraDBEvent
{
public:
    virtual ~tovraDBEvent() = default;
    virtual void databaseUpgrading(bool upgrading) = 0;
};
