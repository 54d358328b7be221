#pragma once
// The hub's statistics of every subscription the running call holds, for the "streams" report.

#include <QJsonArray>

namespace callpeer {

// One object per video and audio subscription (fields of namespace stream); empty without a call.
QJsonArray subscriptionStatistics();

} // namespace callpeer
