#pragma once

#include <atomic>

// The sleep/wake state machine, apart from where the events come from.

enum class PowerEvent { Suspend, Resume, Other };

struct PowerTransition
{
    bool consumed = false; // the event is taken (a native filter stops its delivery)
    bool emitted = false; // the sleep/wake signal is to be sent
    bool isSleep = false; // the signal's value when emitted
};

// Applies one power event to the two flags.
PowerTransition applyPowerEvent(
    PowerEvent event, std::atomic<bool> &sleeping, std::atomic<bool> &resumed);
