/*
 * Publishes the host through one atomic pointer; release and acquire make its earlier set-up
 * visible to readers.
 */
#include "core/store/TovraStoreHost.h"

#include <atomic>

namespace {

std::atomic<TovraStoreHost *> s_host { nullptr };

} // namespace

void TovraStoreHost::install(TovraStoreHost *host)
{
    s_host.store(host, std::memory_order_release);
}

TovraStoreHost *TovraStoreHost::current()
{
    return s_host.load(std::memory_order_acquire);
}
