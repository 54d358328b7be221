/*
 * Defines the category behind lcModel, named tovra.model in logging filter rules.
 */
#include "core/model/TovraModelLog.h"

Q_LOGGING_CATEGORY(lcModel, "tovra.model")
