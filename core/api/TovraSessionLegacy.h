#pragma once

// Contacts of an older client generation.

#include <QString>

// Where the older client kept its data: "Tovra" beside the data folder.
QString tovraLegacyDataFolder();
// The legacy migrator library beside the program.
QString tovraLegacyLibraryPath();
// Reads the older client's contact list with the user's passphrase through the library; the
// number of contacts offered, or the core status of the failure (-16 nothing to read, -19 the
// list does not open).
int tovraLoadLegacyContacts(
    const QString &libraryPath, const QString &legacyFolder, const QString &passphrase);
// Merges the offered contacts into the user list (found or created by alias; name, hidden,
// starred and the network flag set; saved), marks a contact backup when there were any, then
// ends the library's legacy state. True when done.
bool tovraImportLegacyContacts();
