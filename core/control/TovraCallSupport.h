#pragma once

namespace TovraCore {

// The message type of call messages, shared by the call manager and its conversation side.
constexpr int kCallMessageType = 7000;

} // namespace TovraCore
