/*
 * Keeps the active session pointer in one atomic slot, without owning it.
 */
#include "core/runtime/TovraActiveSession.h"

#include <atomic>

namespace {

// The static is created on first use, so the slot is ready even for a call during static
// initialisation.
std::atomic<TovraSessionCtx *> &activeSlot()
{
    static std::atomic<TovraSessionCtx *> slot { nullptr };
    return slot;
}

} // namespace

TovraSessionCtx *activeSessionContext()
{
    return activeSlot().load();
}

void setActiveSessionContext(TovraSessionCtx *context)
{
    activeSlot().store(context);
}
