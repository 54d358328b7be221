/*
 * Keeps one process-wide host pointer; the release store pairs with the acquire load across
 * threads.
 */
#include "calls/CallHost.h"

#include <atomic>

namespace {

std::atomic<CallHost *> s_host { nullptr };

} // namespace

void CallHost::install(CallHost *host)
{
    s_host.store(host, std::memory_order_release);
}

CallHost *CallHost::current()
{
    return s_host.load(std::memory_order_acquire);
}
