#pragma once
// Inner parts shared by the layer's sources.

#include "platform/kalo/Kalo.h"
#include "platform/kalo/KaloRecords.h"

#include <cstdint>
#include <mutex>
#include <new>

namespace kalo {

// Sets the calling thread's last error and returns code.
int fail(int code);
bool initialized();
// Ends every connection and stops the network thread; the next port starts it again.
void shutdownNetwork();
// The media hub's connections and worker: started by KaloHubInitialize, stopped by KaloShutdown.
int startHub();
void stopHub();

// Pending outgoing bytes above which a connection counts as congested.
constexpr int64_t kCongestionBytes = 256 * 1024;
// Pending outgoing bytes above which sends are refused.
constexpr int64_t kSendLimitBytes = 16 * 1024 * 1024;
constexpr int kUserDataSlots = 4;
// Channels open to the layer's users; the one above them is the link's own (kLinkChannel).
constexpr int kChannels = kLinkChannel;

} // namespace kalo
