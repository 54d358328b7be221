/*
 * Defines the category behind lcApi; logging filter rules address it as "tovra.api".
 */
#include "core/api/TovraApiLog.h"

Q_LOGGING_CATEGORY(lcApi, "tovra.api")
