/*
 * Defines the lcUi function through which qCDebug and qCWarning reach the category.
 */
#include "ui/TovraUiLog.h"

Q_LOGGING_CATEGORY(lcUi, "tovra.ui")
