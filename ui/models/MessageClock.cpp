/*
 * Supplies a clock's two readings through stored callables, so each call reads the time afresh
 * instead of a saved value.
 */
#include "ui/models/MessageClock.h"

#include "core/model/TovraModelHost.h"

MessageClock::MessageClock()
    : m_now([] { return TovraModel::appClockNow(); })
    , m_today([] { return QDate::currentDate(); })
{ }

MessageClock::MessageClock(std::function<qint64()> now, std::function<QDate()> today)
    : m_now(std::move(now))
    , m_today(std::move(today))
{ }
