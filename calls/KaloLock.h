#pragma once

#include "platform/kalo/Kalo.h"

// The conferencing layer's global lock of the call client: every Kalo proxy function but the relay
// connect holds it for its whole run, so that no two of them run at once and the layer's start and
// shutdown and the signalling client's creation and deletion are serialised. Recursive. Created
// during static initialisation, destroyed at process exit; usable from any thread at any time in
// between.
KaloLock *kaloLock();

// Holds kaloLock() for its scope.
class KaloLockGuard
{
public:
    KaloLockGuard() { KaloLockEnter(kaloLock()); }
    ~KaloLockGuard() { KaloLockLeave(kaloLock()); }
    KaloLockGuard(const KaloLockGuard &) = delete;
    KaloLockGuard &operator=(const KaloLockGuard &) = delete;
};
