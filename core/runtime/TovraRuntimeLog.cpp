/*
 * Defines the category the header declares; logging rules address it as tovra.runtime.
 */
#include "core/runtime/TovraRuntimeLog.h"

Q_LOGGING_CATEGORY(lcRuntime, "tovra.runtime")
