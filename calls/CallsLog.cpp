/*
 * Defines the one category object behind the header's declaration, under its filter name.
 */
#include "calls/CallsLog.h"

Q_LOGGING_CATEGORY(lcCalls, "tovra.calls")
