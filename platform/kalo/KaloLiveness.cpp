#include "platform/kalo/KaloLiveness.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace kalo {

bool parseLivenessBounds(const QByteArray &text, LivenessBounds *out)
{
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 3)
        return false;
    long long values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toLongLong(&ok);
        // Up to a day: past that a bound is a typing error, not a setting.
        if (!ok || values[i] <= 0 || values[i] > 86400000)
            return false;
    }
    const LivenessBounds parsed { std::chrono::milliseconds(values[0]),
        std::chrono::milliseconds(values[1]), std::chrono::milliseconds(values[2]) };
    if (!parsed.valid())
        return false;
    *out = parsed;
    return true;
}

LivenessBounds livenessBounds()
{
    static std::once_flag once;
    static LivenessBounds bounds = kLivenessBounds;
    std::call_once(once, [] {
#ifdef TOVRA_TEST_CONTROL
        // Test builds only, as the synthetic devices: a build for users has no such switch.
        if (const char *env = std::getenv("TOVRA_KALO_LIVENESS"))
            parseLivenessBounds(QByteArray(env), &bounds);
#endif
    });
    return bounds;
}

bool Liveness::heard(Clock::time_point now)
{
    m_lastHeard = now;
    m_lastProbe = now;
    const bool wasSilent = m_silent;
    m_silent = false;
    return wasSilent;
}

Liveness::Steps Liveness::check(Clock::time_point now)
{
    Steps steps;
    if (m_ended)
        return steps;
    const auto quiet = now - m_lastHeard;
    if (quiet >= m_bounds.endAfter) {
        m_ended = true;
        steps.end = true;
        return steps;
    }
    if (quiet >= m_bounds.silentAfter && !m_silent) {
        m_silent = true;
        steps.silent = true;
    }
    // The first probe one bound after the last arrival, then one per bound while none comes.
    if (now - m_lastProbe >= m_bounds.probeAfter) {
        m_lastProbe = now;
        steps.probe = true;
    }
    return steps;
}

std::chrono::milliseconds Liveness::checkInterval() const
{
    return std::max(std::chrono::milliseconds(1), m_bounds.probeAfter / 10);
}

} // namespace kalo
