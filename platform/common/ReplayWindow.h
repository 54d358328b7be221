#pragma once

#include <bitset>
#include <cstdint>

// The frame counters a received stream has accepted, for refusing replayed and stale frames. A
// relay link is TCP/TLS and keeps the order; counters come out of order only when a stream reaches
// us over a new link while frames of the old one are still arriving, so a window of Size counters
// below the highest is room enough for that and anything older is stale. Header-only: the call
// layer and the stream crypto both keep one per stream. Not thread-safe: its owner locks.
template <std::uint32_t Size> class ReplayWindow
{
public:
    static constexpr std::uint32_t kSize = Size;

    // Not accepted before and not older than the window.
    bool fresh(std::uint32_t value) const
    {
        if (!m_any || value > m_highest)
            return true;
        return m_highest - value < kSize && !m_seen.test(value % kSize);
    }

    // Marks value accepted; false when it was not fresh.
    bool accept(std::uint32_t value)
    {
        if (!fresh(value))
            return false;
        if (!m_any || value > m_highest) {
            // The slots between the old highest and value belong to counters not seen yet.
            if (!m_any || value - m_highest >= kSize)
                m_seen.reset();
            else
                for (std::uint32_t v = m_highest + 1; v != value; ++v)
                    m_seen.reset(v % kSize);
            m_highest = value;
            m_any = true;
        }
        m_seen.set(value % kSize);
        return true;
    }

private:
    std::bitset<kSize> m_seen;
    std::uint32_t m_highest = 0;
    bool m_any = false;
};
