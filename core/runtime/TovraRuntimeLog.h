#pragma once

#include <QLoggingCategory>

// The logging category of the runtime (core_runtime).
Q_DECLARE_LOGGING_CATEGORY(lcRuntime)
