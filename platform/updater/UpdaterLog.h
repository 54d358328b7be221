#pragma once

#include <QLoggingCategory>

// The logging category of the update checker.
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)
