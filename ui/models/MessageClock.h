#pragma once

#include <QDate>

#include <functional>

// The two clocks a message row reads: the signed-in account's application clock (server-adjusted
// seconds since 1970, -1 without one) and the local calendar date. Tests put in their own.
class MessageClock
{
public:
    // The application clock of the account signed in at the time of the call, and today's date.
    MessageClock();
    MessageClock(std::function<qint64()> now, std::function<QDate()> today);

    qint64 now() const { return m_now(); }
    QDate today() const { return m_today(); }

private:
    std::function<qint64()> m_now;
    std::function<QDate()> m_today;
};
