#pragma once

#include <atomic>

// Process-wide power flags, both false at start. Written on the GUI thread by the power-event
// filter; read by service workers without a lock (a worker may see a value one event old).
extern std::atomic<bool> systemSleeping; // the machine is entering or in suspend
extern std::atomic<bool> resumedFromSleep; // resumed, and the controller has not handled it yet
