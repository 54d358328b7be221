/*
 * Publishes one process-wide host pointer through an atomic: the release store and acquire load
 * ensure that a thread which sees the pointer also sees the host's construction.
 */
#include "core/runtime/TovraRuntimeHost.h"

#include "core/runtime/TovraTime.h"

#include <atomic>

namespace {

std::atomic<TovraRuntimeHost *> s_host { nullptr };

} // namespace

void TovraRuntimeHost::install(TovraRuntimeHost *host)
{
    s_host.store(host, std::memory_order_release);
}

TovraRuntimeHost *TovraRuntimeHost::current()
{
    return s_host.load(std::memory_order_acquire);
}

qint64 TovraRuntimeHost::monotonicMs()
{
    return systemMonotonicMs();
}

qint64 TovraRuntimeHost::systemTimeSecs()
{
    return systemUnixTime();
}
