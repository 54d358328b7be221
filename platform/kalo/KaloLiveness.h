#pragma once
// Whether the peer of a link is still there, judged only by what arrives from it. A link that hears
// nothing for a while asks the peer (a probe record on the link's own channel, which every peer of
// the transport answers), then counts as silent, and at last as gone. Pure time arithmetic, driven
// by the link's timer, so that it can be tested without a network or a clock.

#include <QByteArray>

#include <chrono>

namespace kalo {

struct LivenessBounds
{
    // Quiet after which the peer is asked, and again at this interval while the quiet lasts.
    std::chrono::milliseconds probeAfter;
    // Quiet after which the link counts as silent: its users show the connection as unstable.
    std::chrono::milliseconds silentAfter;
    // Quiet after which the link is given up and ends as if the peer had closed it.
    std::chrono::milliseconds endAfter;

    bool valid() const
    {
        return probeAfter.count() > 0 && silentAfter > probeAfter && endAfter > silentAfter;
    }
};

// The bounds of a real network. A probe after one quiet second costs a few bytes a second on a
// signalling link and nothing on a busy media one. Three seconds without even a probe's answer is
// past a lost packet and its retransmissions (1 s, then 2 s more), so the user is told the link is
// unstable. Twenty seconds is past what a moving network takes to come back (a changed access
// point, a new route, TCP's backoff of 1+2+4+8 s) without a dropped call, yet a call on a hung
// relay ends in a time a user waits, not in the kernel's quarter of an hour.
constexpr LivenessBounds kLivenessBounds { std::chrono::milliseconds(1000),
    std::chrono::milliseconds(3000), std::chrono::milliseconds(20000) };

// The bounds in use: kLivenessBounds, or in a test build those of TOVRA_KALO_LIVENESS
// ("<probe ms>,<silent ms>,<end ms>") when it is set and valid, so that tests need not wait for
// minutes. Read once.
LivenessBounds livenessBounds();
// "<probe>,<silent>,<end>" in ms; false (out untouched) when the text is not three valid bounds.
bool parseLivenessBounds(const QByteArray &text, LivenessBounds *out);

class Liveness
{
public:
    using Clock = std::chrono::steady_clock;

    struct Steps
    {
        bool probe = false; // send a probe now
        bool silent = false; // the link has just become silent
        bool end = false; // give the link up
    };

    Liveness(const LivenessBounds &bounds, Clock::time_point start)
        : m_bounds(bounds)
        , m_lastHeard(start)
        , m_lastProbe(start)
    { }

    // Something arrived from the peer. True when the link was silent until now.
    bool heard(Clock::time_point now);
    // What is due at now; called at least every checkInterval().
    Steps check(Clock::time_point now);
    bool silent() const { return m_silent; }
    // A check at this interval sees each bound within a tenth of the probe time.
    std::chrono::milliseconds checkInterval() const;

private:
    LivenessBounds m_bounds;
    Clock::time_point m_lastHeard;
    Clock::time_point m_lastProbe;
    bool m_silent = false;
    bool m_ended = false;
};

} // namespace kalo
