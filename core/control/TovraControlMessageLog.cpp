/*
 * Defines the category lcControlMsg, which logging rules address as tovra.control.message.
 */
#include "core/control/TovraControlMessageLog.h"

Q_LOGGING_CATEGORY(lcControlMsg, "tovra.control.message")
