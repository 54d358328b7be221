/*
 * Defines the category under which "tovra.store" filter rules select messages.
 */
#include "core/store/TovraStoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "tovra.store")
