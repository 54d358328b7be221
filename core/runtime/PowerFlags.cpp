/*
 * Gives the two shared atomic flags their single definition and starting value.
 */
#include "core/runtime/PowerFlags.h"

std::atomic<bool> systemSleeping { false };
std::atomic<bool> resumedFromSleep { false };
