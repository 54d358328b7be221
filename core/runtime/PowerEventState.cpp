#include "core/runtime/PowerEventState.h"

PowerTransition applyPowerEvent(
    PowerEvent event, std::atomic<bool> &sleeping, std::atomic<bool> &resumed)
{
    PowerTransition t;
    switch (event) {
    case PowerEvent::Suspend:
        t.consumed = true;
        if (sleeping.load())
            return t; // repeated suspend: nothing new
        sleeping.store(true);
        resumed.store(false);
        t.emitted = true;
        t.isSleep = true;
        return t;
    case PowerEvent::Resume:
        // A resume event is left for others to see as well.
        if (resumed.load())
            return t;
        sleeping.store(false);
        resumed.store(true);
        t.emitted = true;
        t.isSleep = false;
        return t;
    case PowerEvent::Other:
        return t;
    }
    return t;
}
