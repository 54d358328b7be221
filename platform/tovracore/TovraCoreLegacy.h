#ifndef TOVRA_PLATFORM_TOVRACORE_LEGACY_H
#define TOVRA_PLATFORM_TOVRACORE_LEGACY_H

/* Our core library's calls for the contacts of an older client generation, which it reads
   through the legacy migrator library. Any thread. */

#include "platform/cflite/CFLite.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The legacy migrator's contact record (migrator/lumomigrator.h): id, alias, name buffers, then
   the hidden and starred bytes. */
typedef struct tovra_legacy_contact tovra_legacy_contact;

/* Loads the legacy migrator library from libraryPath and reads the contact list the older client
   left in legacyFolder (the legacy blob "contacts.tvl") with the user's passphrase. The list
   replaces any offered before; the library stays loaded until tovraRegLegacyInit. Returns the
   number of contacts offered, -16 when the library, one of its functions or the file is missing,
   -19 when the list does not decode (a wrong passphrase included). */
int tovraRegLegacyLoad(CFStringRef libraryPath, CFStringRef legacyFolder, CFStringRef passphrase);
/* 0 when nothing is offered. */
int tovraRegLegacyContactCount(void);
/* Borrowed until tovraRegLegacyInit; NULL out of range. */
const tovra_legacy_contact *tovraRegLegacyContactAt(int index);
/* Ends the legacy state: the offered contacts are released and the count is 0 again. */
void tovraRegLegacyInit(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVRA_PLATFORM_TOVRACORE_LEGACY_H */
