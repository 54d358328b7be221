/*
 * The core library's status values, on their own so that code judging a status needs no more of
 * the library than this. Included by TovraCore.h.
 */
#ifndef TOVRA_PLATFORM_TOVRACORE_STATUS_H
#define TOVRA_PLATFORM_TOVRACORE_STATUS_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status values --------------------------------------------------------------------------- */

enum {
    TOVRA_STATUS_OK = 1,
    TOVRA_STATUS_INTERNAL = 0,
    TOVRA_STATUS_UNKNOWN = -1,
    TOVRA_STATUS_VALIDATION = -2,
    TOVRA_STATUS_NO_SESSION = -6,
    TOVRA_STATUS_WRONG_PASSWORD = -7,
    TOVRA_STATUS_CORRUPT_SESSION = -8,
    TOVRA_STATUS_KEY_MISSING = -16,
    TOVRA_STATUS_DECRYPT = -19,
    TOVRA_STATUS_DECODE_EXISTS = -20,
    TOVRA_STATUS_DECODE_NOT_FOUND = -21,
    TOVRA_STATUS_UNLOCK_FAILED = -23,
    TOVRA_STATUS_CORRUPT_MESSAGE = -26,
    TOVRA_STATUS_ENCODE_NOT_FOUND = -30,
    TOVRA_STATUS_BAD_KEY_SIGNATURE = -31,
    TOVRA_STATUS_AUTO_VERIFY_FAILED = -33,
    TOVRA_STATUS_NO_VERIFIED_DEVICE = -34
};

/* true for every value other than 1. Never apply it to a server API code. */
bool tovraIsError(int status);

#ifdef __cplusplus
}
#endif

#endif
