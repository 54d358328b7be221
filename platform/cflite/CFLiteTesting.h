/* Test-only view into CoreFoundation Lite: the number of values alive in the process. Tests check
   that it returns to its starting value, which proves every count they took was given back. */
#ifndef TOVRA_PLATFORM_CFLITE_TESTING_H
#define TOVRA_PLATFORM_CFLITE_TESTING_H

#include "platform/cflite/CFLite.h"

#ifdef __cplusplus
extern "C" {
#endif

CFIndex cfliteLiveObjectCount(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVRA_PLATFORM_CFLITE_TESTING_H */
