#include "calls/KaloLock.h"

namespace {

// Made on first use, which the object below forces during static initialisation: the lock exists
// before main and also for a static initialiser of another unit that happens to run first.
struct KaloLockHolder
{
    KaloLock *lock = KaloLockCreate();
    ~KaloLockHolder() { KaloLockDestroy(lock); }
};

KaloLockHolder &holder()
{
    static KaloLockHolder s_holder;
    return s_holder;
}

[[maybe_unused]] KaloLock *const s_createdAtLoad = holder().lock;

} // namespace

KaloLock *kaloLock()
{
    return holder().lock;
}
