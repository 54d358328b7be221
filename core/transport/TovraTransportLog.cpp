/*
 * Defines the category object behind lcTransport, filtered by its name in Qt's logging rules.
 */
#include "core/transport/TovraTransportLog.h"

Q_LOGGING_CATEGORY(lcTransport, "tovra.transport")
