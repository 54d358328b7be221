#pragma once

#include <QString>

class TovraSendContext;

namespace TovraCore {

// What the call manager's two halves (state machine, sending and receiving) share.
constexpr int kCallMessageType = 7000;

// The message id of the outgoing record a finished send built; empty when it built none.
QString outboxMsgId(TovraSendContext *context);

} // namespace TovraCore
