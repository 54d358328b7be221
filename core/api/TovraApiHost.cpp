/*
 * Holds the installed host pointer; the release store pairs with the acquire load, so a reader on
 * another thread sees what was written before install.
 */
#include "core/api/TovraApiHost.h"

#include <atomic>

namespace {

std::atomic<TovraApiHost *> s_host { nullptr };

} // namespace

void TovraApiHost::install(TovraApiHost *host)
{
    s_host.store(host, std::memory_order_release);
}

TovraApiHost *TovraApiHost::current()
{
    return s_host.load(std::memory_order_acquire);
}
