/*
 * Defines the logging category that the header only declares.
 */
#include "app/wiring/TovraWiringLog.h"

Q_LOGGING_CATEGORY(lcWiring, "tovra.wiring")
