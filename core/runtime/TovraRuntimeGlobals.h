#pragma once

#include <QByteArray>
#include <QString>

// Process-wide values of the runtime. runtimeInit and the runtime constructor write them once on
// the GUI thread before any service thread exists; afterwards they are only read.

extern int productType; // handed to the core library; 3 selects the bot registration endpoints
extern QString organizationName;
extern QString applicationName;
extern QString defaultServerUrl; // built-in message-server base URL
extern QString
    defaultDirectoryUrl; // built-in directory-service base URL (empty in the GUI program)
extern bool guiHost; // the host is the GUI program
extern int clientVariant; // 1 until runtimeInit stores the host's value
extern QString dataRootOverride; // empty: the standard per-user data location
extern int runtimeMode; // 0 test (loop-back mock server), 1 interactive, 2 headless
extern QByteArray serverCredential; // HTTP Basic "user:password"; never log it
extern bool profilingEnabled; // start-up stopwatch marks take effect only while set
extern bool databaseEncrypted; // read by the database adapter when it opens the database
extern bool databaseExclusive;

// Settings key (in the core settings store) that holds the server credential for this kind of host.
QString serverCredentialSettingsKey(bool forGuiHost);

// Reads the server credential for the kind of host from the core settings store; empty when unset.
QByteArray readServerCredential(bool forGuiHost);
