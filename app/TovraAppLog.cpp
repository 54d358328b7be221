/*
 * Defines the logging category that the program's messages go through.
 */
#include "app/TovraAppLog.h"

Q_LOGGING_CATEGORY(lcApp, "tovra.app")
