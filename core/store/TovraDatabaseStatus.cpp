/*
 * Translates the core library's key derivation result for the store. A key that was obtained wins
 * over any status code; unlisted codes become Failed.
 */
#include "core/store/TovraDatabaseStatus.h"

#include "platform/tovracore/TovraCoreStatus.h"

TovraDatabaseStatus tovraDatabaseStatusOfKeyDerivation(bool gotKey, int coreStatus)
{
    if (gotKey)
        return TovraDatabaseStatus::Ok;
    if (coreStatus == TOVRA_STATUS_WRONG_PASSWORD)
        return TovraDatabaseStatus::WrongPassword;
    if (coreStatus == TOVRA_STATUS_CORRUPT_SESSION)
        return TovraDatabaseStatus::KeyFileDamaged;
    return TovraDatabaseStatus::Failed;
}
