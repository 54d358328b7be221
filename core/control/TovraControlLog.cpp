/*
 * Defines the category lcControl, which logging rules address as tovra.control.
 */
#include "core/control/TovraControlLog.h"

Q_LOGGING_CATEGORY(lcControl, "tovra.control")
